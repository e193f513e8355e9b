// The vendor code of a one-address MAC list.
#include <gtest/gtest.h>

#include <string>

#include "vm/virtual_machine.h"

namespace {

using Vurn::Vm::MacOuiCode;

TEST(MacOuiCode, ThirdSecondFirstOctetThenZero) {
  struct Case {
    const char* text;
    std::uint32_t code;
  };
  const Case cases[] = {
      {"00:0C:29:4F:8E:35", 0x290C0000u},
      {"00:50:56:C0:00:08", 0x56500000u},
      {"00:05:69:01:02:03", 0x69050000u},
      {"08:00:27:9A:0B:11", 0x27000800u},
      {"12:34:56:78:9A:BC", 0x56341200u},
      {"FF:FF:FF:FF:FF:FF", 0xFFFFFF00u},
      {"00:0c:29:4f:8e:35", 0x290C0000u},  // either case of hexadecimal digit
      // Only the six digit positions are read, and the last three octets
      // not at all.
      {"00-0C-29-4F-8E-35", 0x290C0000u},
      {"08:00:27:zz:zz:zz", 0x27000800u},
      // A position that holds no hexadecimal digit gives no code.
      {"0G:0C:29:4F:8E:35", 0u},
      {"00:0C: 9:4F:8E:35", 0u},
      {"00:+C:29:4F:8E:35", 0u},
      // Only one whole address counts.
      {"", 0u},
      {"00:0C:29:4F:8E:3", 0u},
      {"00:0C:29:4F:8E:35 ", 0u},
      {"00:0C:29:4F:8E:3500:50:56:C0:00:08", 0u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MacOuiCode(c.text), c.code) << c.text;
  }
  EXPECT_EQ(MacOuiCode(std::string("00:0C:2\0:4F:8E:35", 17)), 0u);
}

TEST(MacOuiCode, EveryTruncationGivesZero) {
  const std::string whole = "00:0C:29:4F:8E:35";
  for (std::size_t size = 0; size < whole.size(); ++size) {
    EXPECT_EQ(MacOuiCode(whole.substr(0, size)), 0u) << size;
  }
  EXPECT_EQ(MacOuiCode(whole), 0x290C0000u);
}

}  // namespace
