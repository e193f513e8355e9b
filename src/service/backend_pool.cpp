/*
 * Backends not in use wait in a free list guarded by a mutex. Acquire takes one out, sleeping
 * while the list is empty, and the Lease it returns hands it back through Release when destroyed.
 * A lease keeps a plain pointer to the pool, so the pool must outlive it.
 */
#include "service/backend_pool.h"

#include <stdexcept>

namespace Vurn::Service {

BackendPool::BackendPool(std::size_t size, const Factory& make) {
  if (size == 0) throw std::invalid_argument("a backend pool needs at least one backend");
  for (std::size_t i = 0; i < size; ++i) free_.push_back(make());
  size_ = size;
}

BackendPool::Lease::Lease(BackendPool* pool, std::unique_ptr<DecisionBackend> backend)
    : pool_(pool), backend_(std::move(backend)) {}

BackendPool::Lease::~Lease() {
  // A moved-from lease holds null and returns nothing, as when the vector in Connect grows.
  if (backend_) pool_->Release(std::move(backend_));
}

BackendPool::Lease BackendPool::Acquire() {
  std::unique_lock<std::mutex> lock(mutex_);
  freed_.wait(lock, [this] { return !free_.empty(); });
  std::unique_ptr<DecisionBackend> backend = std::move(free_.back());
  free_.pop_back();
  return Lease(this, std::move(backend));
}

std::size_t BackendPool::Connect() {
  // Each lease is kept until all are asked, or the next Acquire would hand
  // out the one just asked again.
  std::vector<Lease> asked;
  // One Acquire beyond size_ would wait forever on leases held here.
  while (asked.size() < size_) {
    asked.push_back(Acquire());
    if (!asked.back()->Healthy()) return asked.size() - 1;
  }
  return asked.size();
}

void BackendPool::Release(std::unique_ptr<DecisionBackend> backend) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(backend));
  }
  freed_.notify_one();
}

}  // namespace Vurn::Service
