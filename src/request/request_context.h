// What one exported call has already asked the station, kept for the rest
// of that call and for no longer.
//
// Within one call every answer of the station stays the same, so a question
// asked again (a system query, a collector's result, a detection, a key
// schedule, a loaded library) is answered from what the call already holds.
// Nothing outlives the call: the next call starts from the station as it is
// then. Outside a call (tests and tools that call the collectors directly)
// nothing is kept and every question is asked afresh.
//
// One call at a time is open in the process: the exports serialise their
// operations, and a call opened while another thread's is open runs without
// keeping anything. Only the thread that opened the call finds what it
// keeps.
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
// closed, a library freed, a key schedule wiped).
class Kept {
 public:
  virtual ~Kept() = default;
};

// Opens a call on this thread for the life of the object, unless one is
// open already: then this object does nothing. At its end everything kept is
// released, the latest first, and the arguments it was kept under are wiped
// (they may be key texts).
class CallScope {
 public:
  CallScope();
  ~CallScope();
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

  // True when this object opened the call.
  bool Opened() const { return opened_; }

 private:
  bool opened_ = false;
};

// True when this thread has a call open.
bool InCall();

// What the open call keeps for (slot, argument); null when nothing is kept
// or no call is open on this thread.
Kept* Find(const Slot& slot, std::string_view argument);

// Keeps kept for (slot, argument) until the call ends, in place of anything
// kept there before, and returns it. Without a call open on this thread
// nothing is kept: kept is released and the result is null. May throw
// std::bad_alloc, releasing kept.
Kept* Keep(const Slot& slot, std::string_view argument, std::unique_ptr<Kept> kept);

// Releases what the open call keeps for (slot, argument), if anything: an
// answer that a write has made stale.
void Forget(const Slot& slot, std::string_view argument);

// A plain value kept for the call.
template <typename T>
class KeptValue : public Kept {
 public:
  explicit KeptValue(T value) : value(std::move(value)) {}
  T value;
};

// make()'s answer for (slot, argument), made once per call and handed out
// again to every later question in the same call; outside a call make() runs
// every time. make() may ask other slots; an exception it raises keeps
// nothing and passes on.
template <typename Make>
auto Once(const Slot& slot, std::string_view argument, Make&& make) -> std::decay_t<decltype(make())> {
  using T = std::decay_t<decltype(make())>;
  if (!InCall()) return make();
  if (auto* kept = dynamic_cast<KeptValue<T>*>(Find(slot, argument))) return kept->value;
  T value = make();
  Keep(slot, argument, std::make_unique<KeptValue<T>>(value));
  return value;
}

template <typename Make>
auto Once(const Slot& slot, Make&& make) -> std::decay_t<decltype(make())> {
  return Once(slot, std::string_view(), std::forward<Make>(make));
}

}  // namespace Vurn::Request
