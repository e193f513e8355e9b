// The firmware-table service's SMBIOS reply: its header, and a table length
// that claims more than the reply holds.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "hardware/smbios/smbios_parse.h"

namespace {

using Vurn::Hardware::ParseRawSmbiosData;
using Vurn::Hardware::RawSmbiosData;

// Builds firmware-table replies by hand, an 8-byte header with a little-endian length and then the
// table bytes, and checks that ParseRawSmbiosData reports the smaller of the claimed length and
// the bytes that are there. Claimed length and real size are separate arguments, so a reply can
// contradict itself.
std::vector<std::uint8_t> Reply(std::uint32_t claimedLength, std::size_t tableBytes) {
  std::vector<std::uint8_t> reply = {0, 2, 7, 0};
  for (int i = 0; i < 4; ++i) reply.push_back(static_cast<std::uint8_t>(claimedLength >> (8 * i)));
  for (std::size_t i = 0; i < tableBytes; ++i) reply.push_back(static_cast<std::uint8_t>(i));
  return reply;
}

TEST(ParseRawSmbiosData, TakesVersionAndTable) {
  const std::vector<std::uint8_t> reply = Reply(100, 100);
  RawSmbiosData data;
  ASSERT_TRUE(ParseRawSmbiosData(reply.data(), reply.size(), data));
  EXPECT_EQ(data.version, 0x0207);
  // The table is a pointer into the reply, not a copy, so the reply must outlive data.
  EXPECT_EQ(data.table, reply.data() + 8);
  EXPECT_EQ(data.tableLength, 100u);
}

TEST(ParseRawSmbiosData, NeverReachesBeyondTheReply) {
  struct Case {
    std::uint32_t claimed;
    std::size_t bytes;
    std::size_t length;
  };
  const Case cases[] = {{100, 100, 100}, {100, 150, 100}, {150, 100, 100}, {0xFFFFFFFFu, 10, 10}, {0, 10, 0}};
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> reply = Reply(c.claimed, c.bytes);
    RawSmbiosData data;
    ASSERT_TRUE(ParseRawSmbiosData(reply.data(), reply.size(), data));
    EXPECT_EQ(data.tableLength, c.length) << c.claimed << " " << c.bytes;
  }
}

TEST(ParseRawSmbiosData, EveryTruncationOfAGoodReply) {
  const std::vector<std::uint8_t> reply = Reply(40, 40);
  for (std::size_t n = 0; n <= reply.size(); ++n) {
    // A block of exactly n bytes puts a read past the cut outside the allocation, where a memory
    // checker can see it; n = 0 still gets one byte.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[n == 0 ? 1 : n]);
    std::copy(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(n), copy.get());
    RawSmbiosData data;
    ASSERT_EQ(ParseRawSmbiosData(copy.get(), n, data), n >= 8) << n;
    if (n >= 8) {
      EXPECT_EQ(data.tableLength, n - 8);
    }
  }
}

}  // namespace
