// A process-wide lock of the library that gives back what the system gave
// it when it is destroyed: for a static lock, when a host unloads the
// library. The Windows build's std::mutex is the thread runtime's
// (winpthreads), which takes a kernel event the first time a thread has to
// wait on the lock and, its destructor doing nothing, never gives it back, so
// every load with contended calls would leave an event and its memory
// behind. A critical section is deleted with its event. Elsewhere a
// std::mutex does.
#pragma once

#if defined(_WIN32)

#include "platform/win32.h"

namespace Vurn::Platform {

class ProcessLock {
 public:
  ProcessLock() { ::InitializeCriticalSection(&section_); }
  ~ProcessLock() { ::DeleteCriticalSection(&section_); }
  ProcessLock(const ProcessLock&) = delete;
  ProcessLock& operator=(const ProcessLock&) = delete;

  void lock() { ::EnterCriticalSection(&section_); }
  void unlock() { ::LeaveCriticalSection(&section_); }

 private:
  CRITICAL_SECTION section_;
};

}  // namespace Vurn::Platform

#else

#include <mutex>

namespace Vurn::Platform {

using ProcessLock = std::mutex;

}  // namespace Vurn::Platform

#endif
