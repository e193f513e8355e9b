/*
 * Checks the number parser, the separator splitter and the routine that drops one field of a "|"
 * record. Fixed tables pin down the edge cases. The truncation tests then feed each prefix of a
 * sample and compare it with a result worked out separately, by std::stoul or by erasing at known
 * offsets. The tests share no state, and a failed row does not stop the rows after it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec/text.h"
#include "genes/hardware_digest.h"

namespace {

using Vurn::Codec::ParseUnsigned;
using Vurn::Codec::SplitText;
using Vurn::Genes::RemoveSeventhField;
using Pieces = std::vector<std::string>;

// Reading stops at the first character that is no digit of the base, and a magnitude past 32 bits
// becomes 0xFFFFFFFF. A minus sign negates modulo 2^32, so "-5" gives 4294967296 - 5 = 0xFFFFFFFB.
// A magnitude that is too large is not negated: "-99999999999" stays at 0xFFFFFFFF.
TEST(ParseUnsigned, Cases) {
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"0x1F", 31u},
      {"0xff", 255u},
      {"0xFFFFFFFF", 0xFFFFFFFFu},
      {"0x100000000", 0xFFFFFFFFu},  // too large
      {"0x1G", 1u},
      {"0x", 0u},  // two characters only: base 10
      {"0X1F", 0u},  // upper-case prefix: base 10
      {"0xz", 0u},
      {"0x 5", 0u},  // blanks and sign only before the prefix
      {"0x-5", 0u},
      {"123", 123u},
      {"12abc", 12u},
      {"  \t42", 42u},
      {"+7", 7u},
      {"-1", 0xFFFFFFFFu},
      {"-5", 0xFFFFFFFBu},
      {"-4294967295", 1u},
      {"4294967295", 0xFFFFFFFFu},
      {"4294967296", 0xFFFFFFFFu},
      {"99999999999999999999999", 0xFFFFFFFFu},
      {"-99999999999", 0xFFFFFFFFu},
      {"007", 7u},
      {"", 0u},
      {"abc", 0u},
      {"-", 0u},
      {" 0x1F", 0u},  // the prefix must open the text
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ParseUnsigned(text), expected) << text;
  // A null pointer reads as 0, just as empty text does.
  EXPECT_EQ(ParseUnsigned(nullptr), 0u);
}

TEST(ParseUnsigned, EveryTruncation) {
  // The full value lies above 2^31 but below 2^32, so the last prefix needs the whole unsigned
  // range without reaching the limit.
  const std::string decimal = "4000000123";
  for (std::size_t cut = 0; cut <= decimal.size(); ++cut) {
    const std::string head = decimal.substr(0, cut);
    // std::stoul throws on empty text, so the empty prefix gets its 0 separately.
    EXPECT_EQ(ParseUnsigned(head.c_str()), head.empty() ? 0u : std::stoul(head)) << head;
  }
  const std::string hex = "0xC0FFEE42";
  for (std::size_t cut = 0; cut <= hex.size(); ++cut) {
    const std::string head = hex.substr(0, cut);
    // The prefixes "", "0" and "0x" hold no hexadecimal digit and must give 0. From three
    // characters on std::stoul can judge: "0xC" is 12.
    const std::uint32_t expected = cut <= 2 ? 0u : static_cast<std::uint32_t>(std::stoul(head, nullptr, 16));
    EXPECT_EQ(ParseUnsigned(head.c_str()), expected) << head;
  }
}

// The one reading of a sign and decimal digits that the counters, the
// registry cache and the flags share: the limit is where the magnitude
// stops, whatever follows.
TEST(LeadingDecimal, SignDigitsAndTheLimit) {
  struct Case {
    const char* text;
    bool skipSpace;
    // Larger magnitudes are cut down to this value, so with a limit of 100 both "100" and "101"
    // read as 100.
    std::uint64_t limit;
    // Reported apart from the magnitude: "--4" is negative with magnitude 0, because the second
    // sign ends the reading.
    bool negative;
    std::uint64_t magnitude;
  };
  const Case cases[] = {
      {"", false, 100, false, 0},          {"abc", false, 100, false, 0},     {"42x7", false, 100, false, 42},
      {"-42", false, 100, true, 42},       {"+42", false, 100, false, 42},    {"--4", false, 100, true, 0},
      {" 42", false, 100, false, 0},       {" \t-42", true, 100, true, 42},   {"100", false, 100, false, 100},
      {"101", false, 100, false, 100},     {"99999999999999999999999", false, 4294967295u, false, 4294967295u},
      {"18446744073709551615", false, UINT64_MAX, false, UINT64_MAX},
      {"18446744073709551616", false, UINT64_MAX, false, UINT64_MAX},
  };
  for (const Case& c : cases) {
    const Vurn::Codec::LeadingDecimal n = Vurn::Codec::ReadLeadingDecimal(c.text, c.skipSpace, c.limit);
    EXPECT_EQ(n.negative, c.negative) << c.text;
    EXPECT_EQ(n.magnitude, c.magnitude) << c.text;
  }
}

// With keepEmpty, empty pieces at the start and in the middle stay, but the one after a final
// separator is dropped in both modes: "||" gives two pieces, not three. Empty text gives no
// pieces, unless the separator is empty too: then the whole text is the single piece.
TEST(SplitText, Cases) {
  struct Case {
    std::string text, separator;
    bool keepEmpty;
    Pieces expected;
  };
  const Case cases[] = {
      {"a||b|", "|", false, {"a", "b"}},
      {"a||b|", "|", true, {"a", "", "b"}},
      {"|a", "|", false, {"a"}},
      {"|a", "|", true, {"", "a"}},
      {"", "|", false, {}},
      {"", "|", true, {}},
      {"abc", "|", false, {"abc"}},
      {"a::b:c", "::", false, {"a", "b:c"}},  // the whole separator, not a set
      {"a:::b", "::", true, {"a", ":b"}},
      {"a|b", "", false, {"a|b"}},
      {"", "", false, {""}},
      {"x\ny\n", "\n", false, {"x", "y"}},
      {"||", "|", true, {"", ""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitText(c.text, c.separator, c.keepEmpty), c.expected)
        << "'" << c.text << "' at '" << c.separator << "' keepEmpty=" << c.keepEmpty;
  }
}

TEST(SplitText, ClearsTheList) {
  Pieces out = {"old"};
  SplitText("a|b", "|", false, out);
  EXPECT_EQ(out, (Pieces{"a", "b"}));
  // Text without pieces must still clear what the previous call left in the list.
  SplitText("", "|", false, out);
  EXPECT_TRUE(out.empty());
}

// The field goes together with the separator after it, while the six separators before it stay. An
// empty seventh field leaves the record unchanged, and so does a record with fewer than seven
// fields.
TEST(RemoveSeventhField, Cases) {
  const std::pair<const char*, const char*> cases[] = {
      {"a|b|c|d|e|f|g|h", "a|b|c|d|e|f|h"},
      {"a|b|c|d|e|f|g", "a|b|c|d|e|f|"},
      {"a|b|c|d|e|f|ggg|h|i", "a|b|c|d|e|f|h|i"},
      {"a|b|c|d|e|f||h", "a|b|c|d|e|f||h"},
      {"a|b|c|d|e|f|", "a|b|c|d|e|f|"},
      {"a|b|c", "a|b|c"},
      {"||||||x|y", "||||||y"},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(RemoveSeventhField(text), expected) << text;
}

TEST(RemoveSeventhField, EveryTruncation) {
  const std::string record = "a|b|c|d|e|f|gg|h";
  for (std::size_t cut = 0; cut <= record.size(); ++cut) {
    const std::string head = record.substr(0, cut);
    // The seventh field starts at offset 12 and ends with the "|" at offset 14.
    std::string expected = head;
    // At cut 13 one "g" is erased, at 14 both, and from 15 on the closing "|" as well, which makes
    // three characters.
    if (cut > 12) expected.erase(12, cut > 14 ? 3 : cut - 12);
    EXPECT_EQ(RemoveSeventhField(head), expected) << head;
  }
}

}  // namespace
