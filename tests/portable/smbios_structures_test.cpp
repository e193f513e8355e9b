// Walking the SMBIOS structure table: counting, finding by type, and never
// reading past the bytes given, whatever the lengths inside say.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "hardware/smbios/smbios_parse.h"
#include "portable/smbios_test_support.h"

namespace {

using Vurn::Hardware::CountSmbiosStructures;
using Vurn::Hardware::DmiHeader;
using Vurn::Hardware::FindSmbiosStructure;

// A heap copy of exactly n bytes, so that a read beyond them is a fault
// under the sanitizers.
std::unique_ptr<std::uint8_t[]> Copy(const std::vector<std::uint8_t>& bytes, std::size_t n) {
  std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[n == 0 ? 1 : n]);
  std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n), copy.get());
  return copy;
}

TEST(FindSmbiosStructure, FindsTheFirstOfEachType) {
  const SmbiosTest::Table t = SmbiosTest::Sample();
  struct Case {
    std::uint8_t type;
    bool found;
    std::size_t structure;
  };
  const Case cases[] = {{0, true, 0}, {1, true, 1}, {2, true, 2}, {127, true, 4}, {3, false, 0}, {4, false, 0}};
  for (const Case& c : cases) {
    DmiHeader header;
    ASSERT_EQ(FindSmbiosStructure(t.bytes.data(), t.bytes.size(), 5, c.type, header), c.found) << int(c.type);
    if (!c.found) continue;
    EXPECT_EQ(header.type, c.type);
    EXPECT_EQ(header.data, t.bytes.data() + t.starts[c.structure]);
    EXPECT_EQ(header.length, t.bytes[t.starts[c.structure] + 1]);
  }
}

TEST(FindSmbiosStructure, StopsAtTheCountAndAtBrokenStructures) {
  const SmbiosTest::Table t = SmbiosTest::Sample();
  DmiHeader header;
  EXPECT_FALSE(FindSmbiosStructure(t.bytes.data(), t.bytes.size(), 2, 2, header)) << "count of 2 covers types 0 and 1";
  EXPECT_TRUE(FindSmbiosStructure(t.bytes.data(), t.bytes.size(), 3, 2, header));
  EXPECT_TRUE(FindSmbiosStructure(t.bytes.data(), t.bytes.size(), 60000, 127, header)) << "count beyond the table";
  EXPECT_FALSE(FindSmbiosStructure(t.bytes.data(), t.bytes.size(), 60000, 3, header));

  for (std::uint8_t length : {0, 1, 3}) {
    std::vector<std::uint8_t> bytes = t.bytes;
    bytes[t.starts[1] + 1] = length;
    EXPECT_TRUE(FindSmbiosStructure(bytes.data(), bytes.size(), 5, 0, header));
    EXPECT_FALSE(FindSmbiosStructure(bytes.data(), bytes.size(), 5, 2, header)) << "formatted length " << int(length);
  }

  // A formatted length that runs past the end of the table.
  std::vector<std::uint8_t> bytes = t.bytes;
  bytes[t.starts[4] + 1] = 0xFF;
  EXPECT_FALSE(FindSmbiosStructure(bytes.data(), bytes.size(), 5, 127, header));

  // A last string set without its double NUL.
  bytes = t.bytes;
  bytes.resize(t.ends[3] - 1);
  EXPECT_TRUE(FindSmbiosStructure(bytes.data(), bytes.size(), 5, 2, header));
  EXPECT_EQ(header.data, bytes.data() + t.starts[2]);
  bytes[t.starts[3]] = 9;
  EXPECT_FALSE(FindSmbiosStructure(bytes.data(), bytes.size(), 5, 9, header));
}

TEST(FindSmbiosStructure, EveryTruncationOfAGoodTable) {
  const SmbiosTest::Table t = SmbiosTest::Sample();
  const std::uint8_t types[] = {0, 1, 2, 127};
  const std::size_t firstOf[] = {0, 1, 2, 4};
  for (std::size_t n = 0; n <= t.bytes.size(); ++n) {
    auto copy = Copy(t.bytes, n);
    for (std::size_t k = 0; k < 4; ++k) {
      DmiHeader header;
      // Found exactly when the structure and its string set arrived whole.
      const bool expected = n >= t.ends[firstOf[k]];
      ASSERT_EQ(FindSmbiosStructure(copy.get(), n, 5, types[k], header), expected) << n << " type " << int(types[k]);
      if (expected) {
        EXPECT_EQ(header.data, copy.get() + t.starts[firstOf[k]]);
      }
    }
  }
}

TEST(CountSmbiosStructures, CountsByLengthsAndStringSets) {
  const SmbiosTest::Table t = SmbiosTest::Sample();
  EXPECT_EQ(CountSmbiosStructures(t.bytes.data(), t.bytes.size()), 5u);
  EXPECT_EQ(CountSmbiosStructures(t.bytes.data(), 0), 0u);
  // A structure with a formatted length of 0 still moves the walk on.
  std::vector<std::uint8_t> zeros(64, 0);
  EXPECT_EQ(CountSmbiosStructures(zeros.data(), zeros.size()), 32u);
  // A length running past the end counts its structure and ends the walk.
  std::vector<std::uint8_t> bytes = t.bytes;
  bytes[t.starts[2] + 1] = 0xFF;
  EXPECT_EQ(CountSmbiosStructures(bytes.data(), bytes.size()), 3u);
}

TEST(CountSmbiosStructures, EveryTruncationOfAGoodTable) {
  const SmbiosTest::Table t = SmbiosTest::Sample();
  for (std::size_t n = 0; n <= t.bytes.size(); ++n) {
    auto copy = Copy(t.bytes, n);
    // Every structure whose type and length bytes arrived is counted.
    std::size_t expected = 0;
    for (std::size_t start : t.starts) expected += start + 1 < n ? 1 : 0;
    ASSERT_EQ(CountSmbiosStructures(copy.get(), n), expected) << n;
  }
}

}  // namespace
