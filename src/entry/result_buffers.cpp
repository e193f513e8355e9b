#include "entry/result_buffers.h"

#include <memory>
#include <mutex>

#include "platform/process_lock.h"
#include "platform/thread_slot.h"

namespace Vurn::Entry {
namespace {

// Every thread's buffers are also on one list, so that unloading the library
// frees those of the threads that are still running.
struct Block {
  ResultBuffers buffers;
  Block* previous = nullptr;
  Block* next = nullptr;
};

// Threads ending together wait on it. Defined before the store (made on
// first use), so that it is destroyed after it at unload.
Vurn::Platform::ProcessLock g_listLock;
Block* g_blocks = nullptr;

void Unlink(Block* block) {
  if (block->previous != nullptr) block->previous->next = block->next;
  if (block->next != nullptr) block->next->previous = block->previous;
  if (g_blocks == block) g_blocks = block->next;
}

// A thread ends: its buffers go, unless unloading has taken them already.
void ReleaseBlock(void* value) {
  Block* block = static_cast<Block*>(value);
  {
    std::lock_guard<Vurn::Platform::ProcessLock> lock(g_listLock);
    Block* b = g_blocks;
    while (b != nullptr && b != block) b = b->next;
    if (b == nullptr) return;
    Unlink(block);
  }
  delete block;
}

class Store {
 public:
  Store() : slot_(std::make_unique<Vurn::Platform::ThreadSlot>(&ReleaseBlock)) {}
  // Unload: the slot goes first, so that no thread's end can reach a block
  // any more, then every block still there.
  ~Store() {
    slot_.reset();
    std::lock_guard<Vurn::Platform::ProcessLock> lock(g_listLock);
    while (g_blocks != nullptr) {
      Block* block = g_blocks;
      Unlink(block);
      delete block;
    }
  }
  Vurn::Platform::ThreadSlot& Slot() { return *slot_; }

 private:
  std::unique_ptr<Vurn::Platform::ThreadSlot> slot_;
};

}  // namespace

ResultBuffers* CallingThreadResults() {
  static Store store;
  Vurn::Platform::ThreadSlot& slot = store.Slot();
  if (auto* block = static_cast<Block*>(slot.Get())) return &block->buffers;
  if (!slot.Valid()) return nullptr;
  auto block = std::make_unique<Block>();
  {
    std::lock_guard<Vurn::Platform::ProcessLock> lock(g_listLock);
    block->next = g_blocks;
    if (g_blocks != nullptr) g_blocks->previous = block.get();
    g_blocks = block.get();
  }
  if (!slot.Set(block.get())) {
    ReleaseBlock(block.release());
    return nullptr;
  }
  return &block.release()->buffers;
}

}  // namespace Vurn::Entry
