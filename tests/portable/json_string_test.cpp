// Bytes as a JSON string, each expectation written out by hand.
#include <gtest/gtest.h>

#include "server/json_string.h"

namespace {

using Vurn::Server::AppendJsonString;
using Vurn::Server::FindCodePageTable;

// One input, the code page to read it in, and the complete JSON text expected, quotes included.
struct JsonStringCase {
  const char* what;
  std::string bytes;
  int codePage;  // 0: no code page, bytes above 0x7F become '?'
  std::string json;
};

TEST(JsonStringTest, EscapesAndHighBytes) {
  // In code page 1252 the byte 0x80 is the euro sign, U+20AC, hence the UTF-8 bytes E2 82 AC. The
  // control-byte case passes its length, since its first byte is a NUL.
  const JsonStringCase cases[] = {
      {"empty", "", 0, "\"\""},
      {"plain ASCII, DEL included", "Station 7 ~\x7f", 0, "\"Station 7 ~\x7f\""},
      {"quote and backslash", "a\"b\\c", 0, "\"a\\\"b\\\\c\""},
      {"control bytes", std::string("\x00\x01\t\n\r\x1f", 6), 0, "\"\\u0000\\u0001\\u0009\\u000a\\u000d\\u001f\""},
      {"high bytes without a code page", "caf\xe9 \x80\xff", 0, "\"caf? ??\""},
      {"Western: e acute, euro sign, y diaeresis", "caf\xe9 \x80\xff", 1252, "\"caf\xc3\xa9 \xe2\x82\xac\xc3\xbf\""},
      {"Western leaves 0x81 undefined", "\x81", 1252, "\"\xef\xbf\xbd\""},
      {"Cyrillic A", "\xc0", 1251, "\"\xd0\x90\""},
      {"all kinds in a row", "\"\xe9\\\x02", 1252, "\"\\\"\xc3\xa9\\\\\\u0002\""},
  };
  for (const JsonStringCase& c : cases) {
    const Vurn::Server::CodePageTable* table = c.codePage ? FindCodePageTable(c.codePage) : nullptr;
    // Keeps a missing table from passing as the case without a code page.
    ASSERT_TRUE(c.codePage == 0 || table != nullptr) << c.what;
    // The leading bracket shows that the text is appended and what was there stays.
    std::string out = "[";
    AppendJsonString(c.bytes, table, &out);
    EXPECT_EQ(out, "[" + c.json) << c.what;
  }
  // 65001 is UTF-8, which has no single-byte table.
  EXPECT_EQ(FindCodePageTable(65001), nullptr);
}

}  // namespace
