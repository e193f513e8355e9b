// A fixed set of backends, one per request thread at most: a database
// connection is used by one thread at a time.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "service/decision_backend.h"

namespace Vurn::Service {

class BackendPool {
 public:
  using Factory = std::function<std::unique_ptr<DecisionBackend>()>;
  BackendPool(std::size_t size, const Factory& make);

  class Lease {
   public:
    Lease(BackendPool* pool, std::unique_ptr<DecisionBackend> backend);
    Lease(Lease&&) noexcept = default;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    DecisionBackend* operator->() const { return backend_.get(); }

   private:
    BackendPool* pool_;
    std::unique_ptr<DecisionBackend> backend_;
  };

  // Waits until a backend is free.
  Lease Acquire();
  // Asks each backend in turn whether the database answers, which connects
  // it, up to the first that cannot; returns how many answered. Run as the
  // service starts, so that the first requests do not pay for the
  // connections; a request meanwhile waits for a backend done with it.
  std::size_t Connect();

 private:
  void Release(std::unique_ptr<DecisionBackend> backend);
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<DecisionBackend>> free_;
  std::size_t size_ = 0;
};

}  // namespace Vurn::Service
