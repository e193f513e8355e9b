// The string set of an SMBIOS structure: numbering, the '.' shown for
// unprintable bytes, truncation to the output, and bounds.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hardware/smbios/smbios_parse.h"
#include "portable/smbios_test_support.h"

namespace {

using Vurn::Hardware::DmiHeader;
using Vurn::Hardware::ReadSmbiosString;

// Reads two bytes at start without a bounds check, so both must lie in the table. The header
// points into the table and is valid only as long as those bytes are.
DmiHeader HeaderAt(const std::uint8_t* table, std::size_t start) {
  DmiHeader h;
  h.type = table[start];
  h.length = table[start + 1];
  h.data = table + start;
  return h;
}

struct Result {
  bool found;
  std::string text;
};

Result Read(const std::uint8_t* table, std::size_t size, const DmiHeader& header, std::uint8_t number,
            std::size_t outSize = 1024) {
  // Filled with '~' rather than zeros, so a terminator that was not written shows up as extra
  // characters in the text.
  std::string out(outSize, '\x7E');
  const bool found = ReadSmbiosString(table, size, header, number, &out[0], outSize);
  return {found, found ? std::string(out.c_str()) : std::string()};
}

TEST(ReadSmbiosString, NumbersStringsFromOne) {
  const SmbiosTest::Table t = SmbiosTest::Build({
      {0, {1, 2, 0, 0}, {"first", "second", "third"}},
      {1, {0, 0, 0, 0}, {}},
      {127, {}, {}},
  });
  const DmiHeader h = HeaderAt(t.bytes.data(), t.starts[0]);
  struct Case {
    std::uint8_t number;
    Result expected;
  };
  // With three strings, 0 and everything above 3 must find nothing, rather than fall back to the
  // first or last string.
  const Case cases[] = {{0, {false, ""}}, {1, {true, "first"}}, {2, {true, "second"}},
                        {3, {true, "third"}}, {4, {false, ""}}, {255, {false, ""}}};
  for (const Case& c : cases) {
    const Result r = Read(t.bytes.data(), t.bytes.size(), h, c.number);
    EXPECT_EQ(r.found, c.expected.found) << int(c.number);
    EXPECT_EQ(r.text, c.expected.text) << int(c.number);
  }
  // A structure without strings has none, not its neighbour's.
  EXPECT_FALSE(Read(t.bytes.data(), t.bytes.size(), HeaderAt(t.bytes.data(), t.starts[1]), 1).found);
}

TEST(ReadSmbiosString, ShowsUnprintableBytesAsDots) {
  struct Case {
    std::string raw;
    std::string shown;
  };
  // Space and '~' are the outermost characters shown as they are; 0x1F and 0x7F lie just outside
  // them. Every byte from 0x80 up becomes one dot too, whatever character it may stand for in some
  // code page.
  const Case cases[] = {
      {"Tab\there", "Tab.here"},
      {"DEL\x7F", "DEL."},
      {"Caf\xE9", "Caf."},
      {"\x80\xFF\x01\x1F", "...."},
      {" ~!", " ~!"},
  };
  for (const Case& c : cases) {
    const SmbiosTest::Table t = SmbiosTest::Build({{2, {1, 1}, {c.raw}}});
    const Result r = Read(t.bytes.data(), t.bytes.size(), HeaderAt(t.bytes.data(), 0), 1);
    EXPECT_TRUE(r.found) << c.shown;
    EXPECT_EQ(r.text, c.shown);
  }
}

TEST(ReadSmbiosString, TruncatesToTheOutput) {
  const SmbiosTest::Table t = SmbiosTest::Build({{2, {1, 1}, {"ABCDEFGH"}}});
  const DmiHeader h = HeaderAt(t.bytes.data(), 0);
  // The output size includes the NUL: 4 leaves room for three characters, 9 holds all eight, and 1
  // holds the NUL alone.
  EXPECT_EQ(Read(t.bytes.data(), t.bytes.size(), h, 1, 4).text, "ABC");
  EXPECT_EQ(Read(t.bytes.data(), t.bytes.size(), h, 1, 9).text, "ABCDEFGH");
  EXPECT_EQ(Read(t.bytes.data(), t.bytes.size(), h, 1, 1).text, "");
  char out[1];
  // With size 0 not even the NUL fits, so the call reports failure instead of an empty string.
  EXPECT_FALSE(ReadSmbiosString(t.bytes.data(), t.bytes.size(), h, 1, out, 0));
}

TEST(ReadSmbiosString, RefusesHeadersOutsideTheTable) {
  const SmbiosTest::Table t = SmbiosTest::Sample();
  DmiHeader h = HeaderAt(t.bytes.data(), t.starts[2]);
  // Laid out like a real structure with the string "x", so it has to be refused for where it lies,
  // not for what it contains.
  const std::uint8_t other[8] = {2, 4, 0, 0, 'x', 0, 0, 0};
  DmiHeader outside = h;
  outside.data = other;
  EXPECT_FALSE(Read(t.bytes.data(), t.bytes.size(), outside, 1).found);
  DmiHeader none = h;
  none.data = nullptr;
  EXPECT_FALSE(Read(t.bytes.data(), t.bytes.size(), none, 1).found);
  DmiHeader tooLong = h;
  tooLong.length = 0xFF;  // formatted area past the end of the table
  // The table starts this structure at 76, so the size given is 76 + 64 = 140 of its 145 bytes,
  // while a length of 255 would put the strings at 331.
  EXPECT_FALSE(Read(t.bytes.data(), t.starts[2] + 0x40, tooLong, 1).found);
}

TEST(ReadSmbiosString, EveryTruncationOfAGoodTable) {
  const SmbiosTest::Table t = SmbiosTest::Build({{1, SmbiosTest::System(1, 2, {}), {"Maker", "Model X", "v2"}}});
  const std::string strings[] = {"Maker", "Model X", "v2"};
  // Offset of each string's terminating NUL.
  std::size_t nul[3];
  // The strings begin right after the 0x1B formatted bytes. The NULs then fall at 27 + 5 = 32, 33
  // + 7 = 40 and 41 + 2 = 43, so the strings are first found at n = 33, 41 and 44.
  std::size_t at = 0x1B;
  for (int i = 0; i < 3; ++i) {
    at += strings[i].size();
    nul[i] = at++;
  }
  for (std::size_t n = 0; n <= t.bytes.size(); ++n) {
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[n == 0 ? 1 : n]);
    std::copy(t.bytes.begin(), t.bytes.begin() + static_cast<std::ptrdiff_t>(n), copy.get());
    // Type and length come from the whole table, since a copy of fewer than two bytes does not
    // have them. Only the data pointer is moved to the copy, so the length stays 0x1B even when n
    // is smaller.
    const DmiHeader h = HeaderAt(t.bytes.data(), 0);
    DmiHeader inCopy = h;
    inCopy.data = copy.get();
    for (int k = 0; k < 3; ++k) {
      const Result r = Read(copy.get(), n, inCopy, static_cast<std::uint8_t>(k + 1));
      ASSERT_EQ(r.found, n > nul[k]) << n << " string " << k + 1;
      if (r.found) {
        EXPECT_EQ(r.text, strings[k]);
      }
    }
  }
}

}  // namespace
