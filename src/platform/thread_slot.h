// One pointer per thread, kept in the system's own per-thread storage
// (TlsAlloc on Windows, a pthread key elsewhere) rather than by the compiler.
// A C++ thread_local with a destructor makes the runtime keep the library
// loaded until every thread that touched it has ended, and unload it from
// that thread's end, where a host that already unloaded it hangs. A slot keeps
// nothing loaded: a thread's value goes to the release function when the
// thread ends while the library is loaded, and once the slot is destroyed
// nothing of it runs at any thread's end.
#pragma once

namespace Vurn::Platform {

class ThreadSlot {
 public:
  using Release = void (*)(void* value);

  explicit ThreadSlot(Release release);
  // Frees the index. The values still set are the owner's to release, after
  // this: no thread's end reaches them any more.
  ~ThreadSlot();
  ThreadSlot(const ThreadSlot&) = delete;
  ThreadSlot& operator=(const ThreadSlot&) = delete;

  // False when the system had no index left.
  bool Valid() const { return valid_; }
  // The calling thread's value, or null.
  void* Get() const;
  bool Set(void* value);

  // The calling thread is ending: hands its value of every slot to the
  // slot's release function. The library's DllMain calls it on Windows; a
  // pthread key does it by itself.
  static void ThreadEnding();

 private:
  Release release_;
  unsigned long index_ = 0;
  bool valid_ = false;
};

}  // namespace Vurn::Platform
