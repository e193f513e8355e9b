#include "platform/thread_slot.h"

#if defined(_WIN32)

#include <atomic>

#include "platform/win32.h"

namespace Vurn::Platform {
namespace {

// The live slots, for ThreadEnding. The library has one; a slot beyond these
// is released only with its owner.
constexpr int kMaxSlots = 4;
std::atomic<ThreadSlot*> g_slots[kMaxSlots];

}  // namespace

ThreadSlot::ThreadSlot(Release release) : release_(release) {
  const DWORD index = ::TlsAlloc();
  if (index == TLS_OUT_OF_INDEXES) return;
  index_ = index;
  valid_ = true;
  for (auto& slot : g_slots) {
    ThreadSlot* none = nullptr;
    if (slot.compare_exchange_strong(none, this)) break;
  }
}

ThreadSlot::~ThreadSlot() {
  for (auto& slot : g_slots) {
    ThreadSlot* self = this;
    slot.compare_exchange_strong(self, nullptr);
  }
  if (valid_) ::TlsFree(index_);
}

void* ThreadSlot::Get() const {
  if (!valid_) return nullptr;
  // TlsGetValue clears the last error on success; a caller's stays.
  const DWORD error = ::GetLastError();
  void* value = ::TlsGetValue(index_);
  ::SetLastError(error);
  return value;
}

bool ThreadSlot::Set(void* value) { return valid_ && ::TlsSetValue(index_, value); }

void ThreadSlot::ThreadEnding() {
  for (auto& entry : g_slots) {
    ThreadSlot* slot = entry.load();
    if (slot == nullptr) continue;
    void* value = slot->Get();
    if (value == nullptr) continue;
    slot->Set(nullptr);
    slot->release_(value);
  }
}

}  // namespace Vurn::Platform

#else

#include <pthread.h>

namespace Vurn::Platform {

ThreadSlot::ThreadSlot(Release release) : release_(release) {
  pthread_key_t key;
  if (pthread_key_create(&key, release_) != 0) return;
  index_ = key;
  valid_ = true;
}

// A deleted key calls no destructor at any thread's end.
ThreadSlot::~ThreadSlot() {
  if (valid_) pthread_key_delete(static_cast<pthread_key_t>(index_));
}

void* ThreadSlot::Get() const { return valid_ ? pthread_getspecific(static_cast<pthread_key_t>(index_)) : nullptr; }

bool ThreadSlot::Set(void* value) {
  return valid_ && pthread_setspecific(static_cast<pthread_key_t>(index_), value) == 0;
}

// The key's destructor releases a thread's value at its end.
void ThreadSlot::ThreadEnding() {}

}  // namespace Vurn::Platform

#endif
