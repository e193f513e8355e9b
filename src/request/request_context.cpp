#include "request/request_context.h"

#include <map>
#include <string_view>
#include <vector>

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

void Wipe(std::string& text) {
  volatile char* p = text.empty() ? nullptr : &text[0];
  for (std::size_t i = 0; i < text.size(); ++i) p[i] = '\0';
}

}  // namespace

struct Call::Store {
  // Where each (slot, argument) is kept: an index into kept.
  std::map<Key, std::size_t, KeyOrder> index;
  // In the order kept; a slot kept again leaves a null behind.
  std::vector<std::unique_ptr<Kept>> kept;
};

Call::Call() : store_(std::make_unique<Store>()) {}

// Releases what the call kept, the latest first, then wipes the arguments.
Call::~Call() {
  while (!store_->kept.empty()) store_->kept.pop_back();
  while (!store_->index.empty()) {
    auto node = store_->index.extract(store_->index.begin());
    Wipe(node.key().argument);
  }
}

Kept* Call::Find(const Slot& slot, std::string_view argument) const {
  const auto found = store_->index.find(KeyView{&slot, argument});
  return found == store_->index.end() ? nullptr : store_->kept[found->second].get();
}

Kept* Call::Keep(const Slot& slot, std::string_view argument, std::unique_ptr<Kept> kept) {
  store_->kept.reserve(store_->kept.size() + 1);
  const auto found = store_->index.find(KeyView{&slot, argument});
  if (found != store_->index.end()) {
    store_->kept[found->second] = std::move(kept);
    return store_->kept[found->second].get();
  }
  store_->index.emplace(Key{&slot, std::string(argument)}, store_->kept.size());
  store_->kept.push_back(std::move(kept));
  return store_->kept.back().get();
}

void Call::Forget(const Slot& slot, std::string_view argument) {
  const auto found = store_->index.find(KeyView{&slot, argument});
  if (found != store_->index.end()) store_->kept[found->second].reset();
}

}  // namespace Vurn::Request
