#include "request/request_context.h"

#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace Vurn::Request {
namespace {

struct Key {
  const Slot* slot;
  std::string argument;
};

// Looked up without a copy of the argument: it may be a key text, and a
// look-up should not allocate.
struct KeyView {
  const Slot* slot;
  std::string_view argument;
};

struct KeyOrder {
  using is_transparent = void;
  static KeyView View(const Key& k) { return {k.slot, k.argument}; }
  static KeyView View(const KeyView& k) { return k; }
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    const KeyView x = View(a), y = View(b);
    return x.slot != y.slot ? std::less<const Slot*>()(x.slot, y.slot) : x.argument < y.argument;
  }
};

struct Call {
  // Where each (slot, argument) is kept: an index into kept.
  std::map<Key, std::size_t, KeyOrder> index;
  // In the order kept; a slot kept again leaves a null behind.
  std::vector<std::unique_ptr<Kept>> kept;
};

std::mutex& CallMutex() {
  static std::mutex mutex;
  return mutex;
}
// The system's own id of the calling thread. On Windows not the thread
// runtime's (std::this_thread): winpthreads gives each thread that asks for
// it a record, which it keeps for reuse when the thread ends, under locks of
// its own that take an event when threads end together; an unload loses the
// records and the events, so a host whose threads call the library would
// lose handles and memory with every load.
#if defined(_WIN32)
using ThreadIdentity = DWORD;
ThreadIdentity ThisThread() { return ::GetCurrentThreadId(); }
#else
using ThreadIdentity = std::thread::id;
ThreadIdentity ThisThread() { return std::this_thread::get_id(); }
#endif

Call* g_call = nullptr;
ThreadIdentity g_owner{};

Call* Current() {
  std::lock_guard<std::mutex> lock(CallMutex());
  return g_call != nullptr && g_owner == ThisThread() ? g_call : nullptr;
}

void Wipe(std::string& text) {
  volatile char* p = &text[0];
  for (std::size_t i = 0; i < text.size(); ++i) p[i] = '\0';
}

// Releases what the call kept, the latest first, then wipes the arguments.
void Close(Call& call) {
  while (!call.kept.empty()) call.kept.pop_back();
  while (!call.index.empty()) {
    auto node = call.index.extract(call.index.begin());
    Wipe(node.key().argument);
  }
}

}  // namespace

CallScope::CallScope() {
  std::lock_guard<std::mutex> lock(CallMutex());
  if (g_call != nullptr) return;
  g_call = new Call;
  g_owner = ThisThread();
  opened_ = true;
}

CallScope::~CallScope() {
  if (!opened_) return;
  Call* call;
  {
    std::lock_guard<std::mutex> lock(CallMutex());
    call = g_call;
    g_call = nullptr;
    g_owner = ThreadIdentity{};
  }
  // Released with no call open: what a destructor asks is asked afresh.
  Close(*call);
  delete call;
}

bool InCall() { return Current() != nullptr; }

Kept* Find(const Slot& slot, std::string_view argument) {
  Call* call = Current();
  if (call == nullptr) return nullptr;
  const auto found = call->index.find(KeyView{&slot, argument});
  return found == call->index.end() ? nullptr : call->kept[found->second].get();
}

Kept* Keep(const Slot& slot, std::string_view argument, std::unique_ptr<Kept> kept) {
  Call* call = Current();
  if (call == nullptr) return nullptr;
  call->kept.reserve(call->kept.size() + 1);
  const auto found = call->index.find(KeyView{&slot, argument});
  if (found != call->index.end()) {
    call->kept[found->second] = std::move(kept);
    return call->kept[found->second].get();
  }
  call->index.emplace(Key{&slot, std::string(argument)}, call->kept.size());
  call->kept.push_back(std::move(kept));
  return call->kept.back().get();
}

void Forget(const Slot& slot, std::string_view argument) {
  Call* call = Current();
  if (call == nullptr) return;
  const auto found = call->index.find(KeyView{&slot, argument});
  if (found != call->index.end()) call->kept[found->second].reset();
}

}  // namespace Vurn::Request
