/*
 * Tells the time from a replaceable clock or the system's, choosing under one mutex, and converts
 * it to local fields.
 */
#include "platform/clock.h"

#include <mutex>

namespace Vurn::Platform {
namespace {

std::mutex& ClockMutex() {
  static std::mutex m;
  return m;
}
std::function<std::time_t()>& TestClock() {
  static std::function<std::time_t()> clock;
  return clock;
}

}  // namespace

std::time_t Now() {
  {
    std::lock_guard<std::mutex> lock(ClockMutex());
    // The replacement runs with the mutex held, so it must not call Now or SetClockForTesting
    // itself.
    if (TestClock()) return TestClock()();
  }
  return std::time(nullptr);
}

bool ToLocalTime(std::time_t time, std::tm* out) {
#if defined(_WIN32)
  return localtime_s(out, &time) == 0;
#else
  return localtime_r(&time, out) != nullptr;
#endif
}

void SetClockForTesting(std::function<std::time_t()> clock) {
  std::lock_guard<std::mutex> lock(ClockMutex());
  TestClock() = std::move(clock);
}

}  // namespace Vurn::Platform
