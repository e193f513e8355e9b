#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>

#include "codec/checksum.h"

namespace {

using Vurn::Codec::Crc32Hex;
using Vurn::Codec::Crc32OfString;
using Vurn::Codec::Crc32Update;
using Vurn::Codec::FormatHex32;

struct CrcCase {
  std::string text;
  std::uint32_t expected;
};

TEST(Crc32, KnownValues) {
  // The standard CRC-32 of "123456789" is 0xCBF43926; the shifted table
  // gives another value on purpose.
  const CrcCase cases[] = {
      {"123456789", 0x3E543DF2u},
      {"a", 0x9FB08ED5u},
      {"abc", 0x5AFA2A22u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Crc32Update(c.text.data(), c.text.size(), 0xFFFFFFFFu), c.expected) << c.text;
    EXPECT_EQ(Crc32OfString(c.text, 0xFFFFFFFFu), c.expected) << c.text;
  }
  EXPECT_EQ(Crc32Hex("123456789"), "3E543DF2");
}

TEST(Crc32, EmptyInputReturnsInitialUncomplemented) {
  const char byte = 'x';
  EXPECT_EQ(Crc32Update(&byte, 0, 0xFFFFFFFFu), 0xFFFFFFFFu);
  EXPECT_EQ(Crc32Update(nullptr, 5, 0x12345678u), 0x12345678u);
  EXPECT_EQ(Crc32OfString("", 0xFFFFFFFFu), 0xFFFFFFFFu);
  EXPECT_EQ(Crc32Hex(""), "FFFFFFFF");
}

// With initial 0 one byte b gives the complement of table[b], so every table
// entry can be checked against zlib's standard table, moved down by one.
TEST(Crc32, TableIsTheStandardTableShiftedByOne) {
  const auto* standard = get_crc_table();
  for (unsigned b = 0; b < 256; ++b) {
    const unsigned char byte = static_cast<unsigned char>(b);
    const std::uint32_t entry = ~Crc32Update(&byte, 1, 0);
    const std::uint32_t expected = b < 255 ? static_cast<std::uint32_t>(standard[b + 1]) : 1u;
    EXPECT_EQ(entry, expected) << "entry " << b;
  }
  const unsigned char first = 0, last = 254;
  EXPECT_EQ(~Crc32Update(&first, 1, 0), 0x77073096u);
  EXPECT_EQ(~Crc32Update(&last, 1, 0), 0x2D02EF8Du);
}

TEST(Crc32, PiecesChainThroughTheComplement) {
  const std::string text = "The quick brown fox jumps over the lazy dog";
  const std::uint32_t expected = Crc32OfString(text, 0xFFFFFFFFu);
  // Empty pieces return their initial uncomplemented, so both pieces hold a byte.
  for (std::size_t cut = 1; cut < text.size(); ++cut) {
    const std::uint32_t head = Crc32Update(text.data(), cut, 0xFFFFFFFFu);
    EXPECT_EQ(Crc32Update(text.data() + cut, text.size() - cut, ~head), expected) << cut;
  }
}

TEST(Crc32, StringFormCountsEmbeddedNul) {
  const std::string withNul("ab\0cd", 5);
  EXPECT_NE(Crc32OfString(withNul, 0xFFFFFFFFu), Crc32OfString("ab", 0xFFFFFFFFu));
  EXPECT_EQ(Crc32OfString(withNul, 0xFFFFFFFFu), Crc32Update(withNul.data(), 5, 0xFFFFFFFFu));
}

TEST(FormatHex32, EightUpperCaseDigits) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0u, "00000000"}, {26u, "0000001A"}, {0xFFFFFFFFu, "FFFFFFFF"}, {0xDEADBEEFu, "DEADBEEF"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(FormatHex32(value), text);
}

}  // namespace
