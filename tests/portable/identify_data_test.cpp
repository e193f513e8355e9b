// The IDENTIFY block parser: field extraction and the serial acceptance
// rules, on blocks built to the ATA layout.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hardware/disks/disk_serial.h"
#include "hardware/disks/identify_data.h"
#include "portable/identify_test_support.h"

namespace {

using Vurn::Hardware::DiskIdentity;
using Vurn::Hardware::ExtractIdentifyString;
using Vurn::Hardware::IdentifyWords;
using Vurn::Hardware::ParseIdentity;
using Vurn::Hardware::WidenIdentifyWords;

const std::string kModel = "WDC WD10EZEX-08WN4A0";
const std::string kRevision = "01.01A01";

// The block must hold 512 bytes: widening gets a bare pointer and no length, and word 255 comes
// from bytes 510 and 511.
bool Parse(const std::vector<std::uint8_t>& block, DiskIdentity& identity) {
  return ParseIdentity(WidenIdentifyWords(block.data()), identity);
}

// Checks the first word, one inside and the last. Bytes 0x34, 0x12 at offset 20 form word 10 as
// 0x1234, the lower address being the low byte.
TEST(IdentifyWords, AreLittleEndianWordsWidened) {
  std::vector<std::uint8_t> block(512, 0);
  block[0] = 0x40, block[1] = 0x00;
  block[20] = 0x34, block[21] = 0x12;
  block[510] = 0xA5, block[511] = 0xFF;
  const IdentifyWords words = WidenIdentifyWords(block.data());
  EXPECT_EQ(words[0], 0x0040u);
  EXPECT_EQ(words[10], 0x1234u);
  EXPECT_EQ(words[255], 0xFFA5u);
}

// Words 10 to 19 hold 20 characters, two to a word. The first character sits in the high byte, so
// the serial begins at byte 21 and its second character is at byte 20. Trimming runs from the last
// character back and stops before the first, which is why 20 blanks leave one. It also stops at a
// NUL, so blanks in front of an early NUL survive.
TEST(ExtractIdentifyString, TakesTheHighByteFirstAndTrimsOnlyTrailingBlanks) {
  struct Case {
    const char* name;
    std::string raw;  // the field's characters in text order
    std::string expected;
  };
  const Case cases[] = {
      {"full", "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST"},
      {"trailing blanks", "ABCD                ", "ABCD"},
      {"leading blanks stay", "    ABCDEFGHIJKLMNOP", "    ABCDEFGHIJKLMNOP"},
      {"blank inside stays", "AB CD               ", "AB CD"},
      {"all blanks keep the first", std::string(20, ' '), " "},
      {"an early NUL ends it, blanks before it stay", std::string("AB  \0CDEFGHIJKLMNOP", 20), "AB  "},
      {"all NUL", std::string(20, '\0'), ""},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> block(512, 0);
    IdentifyTest::PutField(block, 10, 19, c.raw);
    char out[100] = {};
    ASSERT_TRUE(ExtractIdentifyString(WidenIdentifyWords(block.data()), 10, 19, out, sizeof out)) << c.name;
    EXPECT_EQ(std::string(out), c.expected) << c.name;
  }
}

// Both word numbers are inclusive and must lie in 0 to 255, in order. The output needs two
// characters a word and a NUL: words 0 to 49 need 101 bytes and fail, words 0 to 48 need 99 and
// fit in 100.
TEST(ExtractIdentifyString, RefusesARangeThatDoesNotFit) {
  const IdentifyWords words{};
  char out[100] = {};
  EXPECT_FALSE(ExtractIdentifyString(words, 250, 256, out, sizeof out));
  EXPECT_FALSE(ExtractIdentifyString(words, 20, 19, out, sizeof out));
  EXPECT_FALSE(ExtractIdentifyString(words, -1, 3, out, sizeof out));
  EXPECT_FALSE(ExtractIdentifyString(words, 0, 49, out, sizeof out));  // 100 characters and a NUL
  EXPECT_TRUE(ExtractIdentifyString(words, 0, 48, out, sizeof out));
}

// The test on the characters comes after trimming. "  WD123456789012    " starts with a blank and
// has lost its twentieth character, so it is refused although it holds a serial. The right-aligned
// one also starts with a blank but passes on its twentieth, "D". With "-1234567890123456789" the
// final 9 makes up for the leading dash.
TEST(ParseIdentity, AcceptsSerialsByTheirFirstOrTwentiethCharacter) {
  struct Case {
    const char* name;
    std::string serial;
    bool accepted;
    std::string expected;
  };
  const Case cases[] = {
      {"right-aligned keeps its leading blanks", "    WD1234567890ABCD", true, "    WD1234567890ABCD"},
      {"centred loses its tail and is refused", "  WD123456789012    ", false, ""},
      {"left-aligned loses its tail", "WD1234567890ABCD    ", true, "WD1234567890ABCD"},
      {"twenty blanks", std::string(20, ' '), false, ""},
      {"short, starting with a letter", "Z1", true, "Z1"},
      {"starting with punctuation, tail trimmed", "-1234567890        ", false, ""},
      {"starting with punctuation, ending in a digit", "-1234567890123456789", true, "-1234567890123456789"},
      {"a high byte is not a letter", "\xE9" "ABCDEFGHIJKLMNOPQR ", false, ""},
      {"a high byte at the end is not a letter", " ABCDEFGHIJKLMNOPQR\xE9", false, ""},
      {"all NUL", std::string(20, '\0'), false, ""},
  };
  for (const Case& c : cases) {
    DiskIdentity identity;
    // Non-zero filler, so that a missing terminator or an unwritten field shows up in the
    // comparisons below; zeroed memory would hide it.
    std::memset(&identity, 0x55, sizeof identity);
    const bool accepted = Parse(IdentifyTest::Block(c.serial, kRevision, kModel), identity);
    EXPECT_EQ(accepted, c.accepted) << c.name;
    // After a refusal the contents of the identity are left open: callers must look at the result
    // first.
    if (accepted) {
      EXPECT_EQ(std::string(identity.serial), c.expected) << c.name;
      EXPECT_EQ(std::string(identity.model), kModel) << c.name;
      EXPECT_EQ(std::string(identity.revision), kRevision) << c.name;
    }
  }
}

// Empty means no character before the first NUL. Eight blanks are not empty, because trimming
// keeps the first one, so that revision is accepted as " ".
TEST(ParseIdentity, RefusesAnEmptyModelOrRevisionWhateverTheSerial) {
  DiskIdentity identity;
  EXPECT_FALSE(Parse(IdentifyTest::Block("WD1234567890ABCD", kRevision, std::string(40, '\0')), identity));
  EXPECT_FALSE(Parse(IdentifyTest::Block("WD1234567890ABCD", std::string(8, '\0'), kModel), identity));
  EXPECT_TRUE(Parse(IdentifyTest::Block("WD1234567890ABCD", std::string(8, ' '), kModel), identity));
  EXPECT_EQ(std::string(identity.revision), " ");
}

// A reply cut short leaves the rest of the zeroed buffer: the fields end
// where the data ends, and the identity is kept only once the first
// character of each field (serial byte 21, revision 47, model 55) arrived.
TEST(ParseIdentity, EveryTruncationOfAGoodBlock) {
  const std::string serial = "S1234567890123456789";
  const std::vector<std::uint8_t> good = IdentifyTest::Block(serial, kRevision, kModel);
  // n is the number of bytes that arrived, from none to the whole block.
  for (std::size_t n = 0; n <= good.size(); ++n) {
    std::vector<std::uint8_t> block(512, 0);
    std::memcpy(block.data(), good.data(), n);
    DiskIdentity identity;
    const bool accepted = Parse(block, identity);
    // The model's first character is the last of the three to arrive: it is the high byte of word
    // 27, byte 55, so 56 bytes are needed.
    ASSERT_EQ(accepted, n >= 56) << n;
    if (!accepted) continue;
    // The field as it stands in the zeroed buffer: the characters whose
    // bytes arrived (blank-padded as the drive pads), NUL for the others.
    // Blanks are trimmed from the field's last character backwards, so an
    // unarrived tail (NUL) keeps the blanks in front of it.
    auto expected = [&](std::size_t firstByte, std::size_t characters, const std::string& text) {
      std::string field(characters, ' ');
      field.replace(0, text.size(), text);
      for (std::size_t i = 0; i < characters; ++i) {
        // Undoes the swap within each word: an even character lies one byte after its place in the
        // text, an odd one a byte before. For the serial, character 0 is byte 21 and character 1
        // is byte 20.
        if (firstByte + (i % 2 == 0 ? i + 1 : i - 1) >= n) field[i] = '\0';
      }
      for (std::size_t k = characters - 1; k > 0 && field[k] == ' '; --k) field[k] = '\0';
      // Going through c_str ends the text at the first NUL. With n = 57 the model's fourth
      // character has arrived (byte 56) but its third has not (byte 57), so only the first two
      // count.
      return std::string(field.c_str());
    };
    EXPECT_EQ(std::string(identity.serial), expected(20, 20, serial)) << n;
    EXPECT_EQ(std::string(identity.revision), expected(46, 8, kRevision)) << n;
    EXPECT_EQ(std::string(identity.model), expected(54, 40, kModel)) << n;
  }
}

// Drive d looks at bit 4 + d of the map: 0x10 for drive 0, 0x20 for drive 1, 0x80 for drive 3.
// That bit wins even when the low bit is set too, as in 0x11. A drive number outside 0 to 3 gets
// 0xEC whatever the map says, even with all bits set.
TEST(ChooseIdentifyCommand, TakesThePacketCommandForAnAtapiPosition) {
  struct Case {
    int drive;
    BYTE map;
    BYTE command;
  };
  const Case cases[] = {
      {0, 0x01, 0xEC}, {0, 0x10, 0xA1}, {0, 0x11, 0xA1}, {1, 0x10, 0xEC}, {1, 0x20, 0xA1},
      {3, 0x80, 0xA1}, {2, 0x80, 0xEC}, {4, 0xFF, 0xEC}, {-1, 0xFF, 0xEC},
  };
  for (const Case& c : cases) {
    GETVERSIONINPARAMS version;
    std::memset(&version, 0, sizeof version);
    version.bIDEDeviceMap = c.map;
    // The map is printed as an int because a BYTE would go to the stream as a raw character.
    EXPECT_EQ(Vurn::Hardware::ChooseIdentifyCommand(c.drive, version), c.command) << c.drive << " " << int(c.map);
  }
}

}  // namespace
