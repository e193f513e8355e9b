// The system UUID text: byte order by SMBIOS version, and the two patterns
// that mean "no UUID".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hardware/smbios/smbios_parse.h"

namespace {

using Vurn::Hardware::FormatSmbiosUuid;

struct Result {
  bool found;
  std::string text;
};

// FormatSmbiosUuid is told no input length, so bytes must hold all 16. The buffer is one byte
// longer than the size passed on and holds no zeros, so the text ends where the function ended it.
Result Format(const std::vector<std::uint8_t>& bytes, std::uint16_t version, std::size_t outSize = 37) {
  std::string out(outSize + 1, '\x7E');
  const bool found = FormatSmbiosUuid(bytes.data(), version, &out[0], outSize);
  return {found, found ? std::string(out.c_str()) : std::string()};
}

TEST(FormatSmbiosUuid, SwapsTheFirstThreeFieldsFromVersion26) {
  const std::vector<std::uint8_t> bytes = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                           0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  const std::string stored = "00112233-4455-6677-8899-AABBCCDDEEFF";
  const std::string swapped = "33221100-5544-7766-8899-AABBCCDDEEFF";
  struct Case {
    std::uint16_t version;
    std::string expected;
  };
  // The order changes between 0x0205 and 0x0206. From then on 00112233 reads 33221100, 4455 reads
  // 5544 and 6677 reads 7766, while the last eight bytes keep their order.
  const Case cases[] = {{0x0000, stored}, {0x0201, stored}, {0x0205, stored}, {0x0206, swapped},
                        {0x0207, swapped}, {0x0300, swapped}, {0x0304, swapped}};
  for (const Case& c : cases) {
    const Result r = Format(bytes, c.version);
    EXPECT_TRUE(r.found) << std::hex << c.version;
    EXPECT_EQ(r.text, c.expected) << std::hex << c.version;
  }
}

TEST(FormatSmbiosUuid, HasNoValueWhenUnset) {
  std::vector<std::uint8_t> zeros(16, 0x00);
  std::vector<std::uint8_t> ones(16, 0xFF);
  EXPECT_FALSE(Format(zeros, 0x0207).found);
  EXPECT_FALSE(Format(ones, 0x0207).found);
  EXPECT_FALSE(Format(ones, 0x0205).found);
  // One byte set is a UUID.
  zeros[15] = 0x01;
  // Byte 0 is the last pair of the first field when swapped and the first pair when not, so the
  // two versions below print FE in different places.
  ones[0] = 0xFE;
  EXPECT_EQ(Format(zeros, 0x0207).text, "00000000-0000-0000-0000-000000000001");
  EXPECT_EQ(Format(ones, 0x0207).text, "FFFFFFFE-FFFF-FFFF-FFFF-FFFFFFFFFFFF");
  EXPECT_EQ(Format(ones, 0x0205).text, "FEFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF");
}

TEST(FormatSmbiosUuid, NeedsRoomForTheWholeText) {
  const std::vector<std::uint8_t> bytes(16, 0x42);
  // 32 digits, 4 dashes and the NUL make 37. A smaller buffer is refused, not filled with a
  // shortened UUID.
  EXPECT_FALSE(Format(bytes, 0x0207, 36).found);
  EXPECT_TRUE(Format(bytes, 0x0207, 37).found);
}

}  // namespace
