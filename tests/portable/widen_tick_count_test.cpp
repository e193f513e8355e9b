/*
 * Checks the widening of a 32-bit tick reading to 64 bits, where an atomic carries the last
 * widened value from call to call.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

#include "platform/widen_tick_count.h"

namespace {

using Vurn::Platform::kNoTickYet;
using Vurn::Platform::WidenTickCount;

// A reading far below the last one means a wrap: 0x10 after 0xFFFFFF00 becomes 0x100000010. One
// slightly below is stale and returns the last value, so 999 after 1000 gives 1000.
TEST(WidenTickCount, CountsWrapsAndNeverRunsBackwards) {
  struct Case {
    const char* label;
    std::uint64_t last;
    std::uint32_t now;
    std::uint64_t widened;
  };
  const Case cases[] = {
      {"first reading", kNoTickYet, 123456u, 123456u},
      {"first reading past 24.8 days", kNoTickYet, 0xF0000000u, 0xF0000000u},
      {"first reading of 0", kNoTickYet, 0u, 0u},
      {"advance", 1000u, 1500u, 1500u},
      {"same reading", 1000u, 1000u, 1000u},
      {"wrap", 0xFFFFFF00u, 0x10u, 0x100000010ull},
      {"second wrap", 0x1FFFFFFF0ull, 0x5u, 0x200000005ull},
      {"advance after a wrap", 0x100000010ull, 0x20u, 0x100000020ull},
      {"stale reading", 1000u, 999u, 1000u},
      {"stale reading across a wrap", 0x100000010ull, 0xFFFFFFF0u, 0x100000010ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::atomic<std::uint64_t> last{c.last};
    EXPECT_EQ(WidenTickCount(last, c.now), c.widened);
    // The stored value must equal the returned one, since the next call builds on it.
    EXPECT_EQ(last.load(), c.widened);
  }
}

TEST(WidenTickCount, FollowsAWholeCycleOfTheCounter) {
  std::atomic<std::uint64_t> last{kNoTickYet};
  std::uint64_t expected = 0x10000;
  std::uint32_t now = 0x10000;
  // 4096 steps of 0x00100000 make 2^32, so the 32-bit counter wraps three times while the expected
  // value keeps growing.
  for (int step = 0; step < 3 * 4096; ++step) {
    ASSERT_EQ(WidenTickCount(last, now), expected);
    now += 0x00100000u;  // 17.5 minutes at a time, three times round
    expected += 0x00100000u;
  }
}

}  // namespace
