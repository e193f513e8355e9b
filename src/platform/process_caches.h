// The process-wide caches of the library, reachable as one: each cache
// registers the function that empties it, next to its own definition, and
// ResetProcessCachesForTesting runs them all. A test that changes the
// station between calls empties every cache with one call, so a cache added
// later cannot be left out of the reset.
//
// tests/tools/check_process_caches.py fails on a source of src/ that keeps
// mutable process-wide state without registering a reset here (or being
// named in its list of state that is no cache, with the reason).
#pragma once

namespace Vurn::Platform {

// A static object next to the cache it empties:
//   const ProcessCacheRegistration kResetRegistration(&ResetMyCache);
// The registrations form a list of their own nodes, so registering takes no
// heap and works in any order of static initialisation.
class ProcessCacheRegistration {
 public:
  explicit ProcessCacheRegistration(void (*reset)()) noexcept;
  ProcessCacheRegistration(const ProcessCacheRegistration&) = delete;
  ProcessCacheRegistration& operator=(const ProcessCacheRegistration&) = delete;

 private:
  friend void ResetProcessCachesForTesting();
  void (*reset_)();
  const ProcessCacheRegistration* next_;
};

// Empties every registered cache, so that the next call asks the system
// again. For tests; the library itself never forgets what it has learnt.
void ResetProcessCachesForTesting();

}  // namespace Vurn::Platform
