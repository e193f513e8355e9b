// Scanning a copy of the BIOS area for the SMBIOS 2.x entry point.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "hardware/smbios/smbios_parse.h"
#include "portable/smbios_test_support.h"

namespace {

using Vurn::Hardware::CheckSmbiosEntryPoint;
using Vurn::Hardware::FindSmbiosEntryPoint;
using Vurn::Hardware::SmbiosEntryPoint;

// The scan cases below place things by offset in this 64 KB buffer. An entry point takes 31 bytes,
// so 0xFFE0 is the last paragraph with room for one; from 0xFFF0 only 16 bytes remain.
constexpr std::size_t kArea = 0x10000;

// Both checksums come out right for exactly these values: 0x7A at offset 0x04 and 0x81 at 0x15. A
// test that alters one byte therefore breaks a sum without further work.
std::vector<std::uint8_t> EntryPoint() { return SmbiosTest::EntryPoint(2, 6, 0x0456, 0x000F1234u, 17); }

// Overwrites in place and checks nothing: at + bytes.size() must not exceed area.size(), because
// std::copy would write past the end rather than grow the vector.
void Put(std::vector<std::uint8_t>& area, std::size_t at, const std::vector<std::uint8_t>& bytes) {
  std::copy(bytes.begin(), bytes.end(), area.begin() + static_cast<std::ptrdiff_t>(at));
}

// Scans from 0; the offset found, or -1.
long Scan(const std::vector<std::uint8_t>& area, SmbiosEntryPoint& entry) {
  std::size_t offset = 0;
  return FindSmbiosEntryPoint(area.data(), area.size(), offset, entry) ? static_cast<long>(offset) : -1;
}

TEST(CheckSmbiosEntryPoint, ReadsTheFieldsOfAGoodEntryPoint) {
  SmbiosEntryPoint entry;
  const std::vector<std::uint8_t> ep = EntryPoint();
  ASSERT_TRUE(CheckSmbiosEntryPoint(ep.data(), ep.size(), 0, entry));
  // The major version goes in the high byte and the minor in the low one, so 2 and 6 read as
  // 0x0206.
  EXPECT_EQ(entry.version, 0x0206);
  EXPECT_EQ(entry.tableAddress, 0x000F1234u);
  EXPECT_EQ(entry.tableLength, 0x0456);
  EXPECT_EQ(entry.structureCount, 17);
}

TEST(CheckSmbiosEntryPoint, RefusesDamagedCandidates) {
  struct Case {
    const char* name;
    std::size_t at;
    std::uint8_t value;
  };
  // Each case overwrites one byte of a fresh copy, so damage does not add up. The entry checksum
  // covers all 31 bytes, so a changed table field upsets it as well as the intermediate one.
  // Length 0x40 claims 64 bytes where only 31 are given.
  const Case cases[] = {
      {"entry checksum", 0x04, 0x00},     {"a byte the entry checksum covers", 0x09, 0x02},
      {"intermediate anchor", 0x11, 'X'}, {"intermediate checksum", 0x15, 0x00},
      {"a table field", 0x18, 0x35},      {"entry length beyond the area", 0x05, 0x40},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> ep = EntryPoint();
    ep[c.at] = c.value;
    SmbiosEntryPoint entry;
    EXPECT_FALSE(CheckSmbiosEntryPoint(ep.data(), ep.size(), 0, entry)) << c.name;
  }
}

TEST(FindSmbiosEntryPoint, ScansParagraphsAndSkipsAStepAfterAFailure) {
  struct Case {
    const char* name;
    std::vector<std::size_t> bad;   // offsets of stray anchors
    std::vector<std::size_t> good;  // offsets of good entry points
    long found;
  };
  // Candidates lie 16 bytes apart, but a failed one moves the scan on by 32. With a stray anchor
  // at 0x1000 the next look is at 0x1020, so a good entry point at 0x1010 is passed over and one
  // at 0x1030 is found.
  const Case cases[] = {
      {"at the start", {}, {0}, 0},
      {"in the middle", {}, {0x5A30}, 0x5A30},
      {"the first of two", {}, {0x100, 0x200}, 0x100},
      {"bad, then good 32 bytes on", {0x1000}, {0x1020}, 0x1020},
      {"bad, then good 48 bytes on", {0x1000}, {0x1030}, 0x1030},
      {"two bad, then good 32 bytes after the second", {0x1000, 0x1020}, {0x1040}, 0x1040},
      {"two bad 16 apart: the second is skipped, good 32 after it", {0x1000, 0x1010}, {0x1030}, 0x1030},
      {"bad, then good 16 bytes on: skipped", {0x1000}, {0x1010}, -1},
      {"bad, good 16 on (skipped), good 48 on", {0x1000}, {0x1010, 0x1030}, 0x1030},
      {"not on a paragraph", {}, {0x1008}, -1},
      {"the last candidate", {}, {0xFFE0}, 0xFFE0},
      {"an anchor past the last candidate", {}, {0xFFF0}, -1},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> area(kArea, 0);
    for (std::size_t at : c.good) {
      std::vector<std::uint8_t> ep = EntryPoint();
      // At 0xFFF0 only 16 of the 31 bytes fit; the cut keeps Put inside the area.
      ep.resize(std::min<std::size_t>(ep.size(), kArea - at));
      Put(area, at, ep);
    }
    // A stray anchor: 16 bytes that fail the check without touching the
    // next paragraph.
    for (std::size_t at : c.bad) Put(area, at, {'_', 'S', 'M', '_', 0, 0, 2, 7, 0, 0, 0, 0, 0, 0, 0, 0});
    SmbiosEntryPoint entry;
    EXPECT_EQ(Scan(area, entry), c.found) << c.name;
  }
}

TEST(FindSmbiosEntryPoint, ResumesAfterACandidateTheCallerCouldNotUse) {
  std::vector<std::uint8_t> area(kArea, 0);
  Put(area, 0x100, EntryPoint());
  Put(area, 0x140, SmbiosTest::EntryPoint(2, 3, 0x10, 0x000E0010u, 2));
  SmbiosEntryPoint entry;
  std::size_t offset = 0;
  ASSERT_TRUE(FindSmbiosEntryPoint(area.data(), area.size(), offset, entry));
  EXPECT_EQ(offset, 0x100u);
  // The offset is both where the scan starts and where it reports its find, so the caller has to
  // move it on: 0x100 + 32 = 0x120, from where the scan reaches 0x140.
  offset += 32;
  ASSERT_TRUE(FindSmbiosEntryPoint(area.data(), area.size(), offset, entry));
  EXPECT_EQ(offset, 0x140u);
  EXPECT_EQ(entry.version, 0x0203);
  offset += 32;
  EXPECT_FALSE(FindSmbiosEntryPoint(area.data(), area.size(), offset, entry));
}

// An entry point near the end of what was read: accepted only once all its
// bytes arrived; nothing beyond the copy is read.
TEST(FindSmbiosEntryPoint, EveryTruncationOfTheAreaAroundAnEntryPoint) {
  // The entry point occupies 0x7F0 to 0x80E, so it is first found at n = 0x80F.
  const std::size_t at = 0x7F0;
  std::vector<std::uint8_t> full(0x900, 0);
  Put(full, at, EntryPoint());
  for (std::size_t n = 0; n <= full.size(); ++n) {
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[n == 0 ? 1 : n]);
    std::copy(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n), copy.get());
    SmbiosEntryPoint entry;
    std::size_t offset = 0;
    ASSERT_EQ(FindSmbiosEntryPoint(copy.get(), n, offset, entry), n >= at + 0x1F) << n;
  }
}

}  // namespace
