// What the collectors of one call of the library share, kept for the rest of
// that call and for no longer.
//
// Within one call every answer of the station stays the same, so a question
// that several collectors ask (a registry value, a loaded library, a bound
// function, the process list, the SMBIOS table) is answered from what the
// call already holds. The call's owner (genes/station_call.h) holds one
// Request::Call and hands it down as a parameter; nothing asks for it any
// other way. Without one (a null call: tests and tools that call a collector
// directly) nothing is kept and every question is asked afresh.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace Vurn::Request {

// One kind of answer: a static object per kind, told apart by its address.
struct Slot {
  const char* name;
};

// Something kept until the call ends; its destructor releases it (a handle
// closed, a library freed).
class Kept {
 public:
  virtual ~Kept() = default;
};

// What one call keeps. At its end everything kept is released, the latest
// first, and the arguments it was kept under are wiped (they may be key
// texts). One thread uses it at a time, as one call of the library runs on
// one thread.
class Call {
 public:
  Call();
  ~Call();
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  // What is kept for (slot, argument), or null.
  Kept* Find(const Slot& slot, std::string_view argument) const;
  // Keeps kept for (slot, argument) until the call ends, in place of anything
  // kept there before, and returns it. May throw std::bad_alloc, releasing
  // kept.
  Kept* Keep(const Slot& slot, std::string_view argument, std::unique_ptr<Kept> kept);
  // Releases what is kept for (slot, argument), if anything: an answer that
  // a write has made stale.
  void Forget(const Slot& slot, std::string_view argument);

 private:
  struct Store;
  std::unique_ptr<Store> store_;
};

// A plain value kept for the call.
template <typename T>
class KeptValue : public Kept {
 public:
  explicit KeptValue(T value) : value(std::move(value)) {}
  T value;
};

// make()'s answer for (slot, argument), made once per call and handed out
// again to every later question in the same call; without a call make() runs
// every time. make() may ask other slots; an exception it raises keeps
// nothing and passes on.
template <typename Make>
auto Once(Call* call, const Slot& slot, std::string_view argument, Make&& make) -> std::decay_t<decltype(make())> {
  using T = std::decay_t<decltype(make())>;
  if (call == nullptr) return make();
  if (auto* kept = dynamic_cast<KeptValue<T>*>(call->Find(slot, argument))) return kept->value;
  T value = make();
  call->Keep(slot, argument, std::make_unique<KeptValue<T>>(value));
  return value;
}

// The raw handle of what open() gives (a handle class with Get()), opened the
// first time a call asks for (slot, argument) and kept, also when it did not
// open, until the call ends.
template <typename Open>
auto OpenOnce(Call& call, const Slot& slot, std::string_view argument, Open&& open) {
  using Handle = std::decay_t<decltype(open())>;
  if (auto* kept = dynamic_cast<KeptValue<Handle>*>(call.Find(slot, argument))) return kept->value.Get();
  auto made = std::make_unique<KeptValue<Handle>>(open());
  return static_cast<KeptValue<Handle>*>(call.Keep(slot, argument, std::move(made)))->value.Get();
}

template <typename Make>
auto Once(Call* call, const Slot& slot, Make&& make) -> std::decay_t<decltype(make())> {
  return Once(call, slot, std::string_view(), std::forward<Make>(make));
}

}  // namespace Vurn::Request
