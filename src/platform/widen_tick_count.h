// GetTickCount's 32-bit milliseconds widened to 64 bits, for systems that
// lack GetTickCount64 (Windows XP and Server 2003): the count wraps every
// 49.7 days, and each wrap seen adds 2^32. Each reading is measured from the
// last value given out, so a stale reading (a thread that lost a race) never
// runs the count backwards or counts a wrap that did not happen. A wrap is
// seen as long as readings come at least every 24.8 days.
#pragma once

#include <atomic>
#include <cstdint>

namespace Vurn::Platform {

// The value of `last` before the first reading.
constexpr std::uint64_t kNoTickYet = ~std::uint64_t{0};

inline std::uint64_t WidenTickCount(std::atomic<std::uint64_t>& last, std::uint32_t now) {
  std::uint64_t previous = last.load();
  for (;;) {
    std::uint64_t next = now;
    if (previous != kNoTickYet) {
      const std::uint32_t elapsed = now - static_cast<std::uint32_t>(previous);
      if (elapsed >= 0x80000000u) return previous;  // older than the value given out last
      next = previous + elapsed;
    }
    if (last.compare_exchange_weak(previous, next)) return next;
  }
}

}  // namespace Vurn::Platform
