#include "codec/text.h"

namespace Vurn::Codec {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

}  // namespace

LeadingDecimal ReadLeadingDecimal(std::string_view text, bool skipSpace, std::uint64_t limit) {
  LeadingDecimal number;
  std::size_t i = 0;
  if (skipSpace) {
    while (i < text.size() && IsSpace(text[i])) ++i;
  }
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number.negative = text[i++] == '-';
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++number.digits) {
    const auto digit = static_cast<std::uint64_t>(text[i] - '0');
    if (number.magnitude > (limit - digit) / 10) {
      number.magnitude = limit;
      ++number.digits;
      break;
    }
    number.magnitude = number.magnitude * 10 + digit;
  }
  return number;
}

// Written out rather than left to strtoul, whose unsigned long is 64 bits on
// the host and 32 bits on Windows: both builds must read the same numbers.
std::uint32_t ParseUnsigned(const char* text) {
  if (text == nullptr) return 0;
  const bool hex = text[0] == '0' && text[1] == 'x' && text[2] != '\0';
  const int base = hex ? 16 : 10;

  if (!hex) {
    // One past 32 bits: a value too large for them gives 0xFFFFFFFF.
    const LeadingDecimal number = ReadLeadingDecimal(text, true, 0x100000000ull);
    if (number.magnitude > 0xFFFFFFFFu) return 0xFFFFFFFFu;
    const auto result = static_cast<std::uint32_t>(number.magnitude);
    return number.negative ? static_cast<std::uint32_t>(0u - result) : result;
  }
  // The text opens with its prefix, so no blank or sign can come first.
  std::uint64_t value = 0;
  for (const char* p = text + 2; DigitValue(*p) < base; ++p) {
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(DigitValue(*p));
    if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  }
  return static_cast<std::uint32_t>(value);
}

void SplitText(const std::string& text, const std::string& separator, bool keepEmpty,
               std::vector<std::string>& out) {
  out.clear();
  if (separator.empty()) {
    out.push_back(text);
    return;
  }
  std::size_t start = 0;
  for (std::size_t found = text.find(separator); found != std::string::npos;
       found = text.find(separator, start)) {
    if (found > start || keepEmpty) out.push_back(text.substr(start, found - start));
    start = found + separator.size();
  }
  if (start < text.size()) out.push_back(text.substr(start));
}

std::vector<std::string> SplitText(const std::string& text, const std::string& separator,
                                   bool keepEmpty) {
  std::vector<std::string> out;
  SplitText(text, separator, keepEmpty, out);
  return out;
}

}  // namespace Vurn::Codec
