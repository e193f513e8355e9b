#include "codec/parse_unsigned.h"

namespace Vurn {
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

// Written out rather than left to strtoul, whose unsigned long is 64 bits on
// the host and 32 bits on Windows: both builds must read the same numbers.
std::uint32_t ParseUnsigned(const char* text) {
  if (text == nullptr) return 0;
  const bool hex = text[0] == '0' && text[1] == 'x' && text[2] != '\0';
  const int base = hex ? 16 : 10;

  const char* p = text;
  bool negative = false;
  if (hex) {
    p += 2;  // the text opens with its prefix, so no blank or sign can come first
  } else {
    while (IsSpace(*p)) ++p;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
  }

  std::uint64_t value = 0;
  for (; DigitValue(*p) < base; ++p) {
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(DigitValue(*p));
    if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  }
  const auto result = static_cast<std::uint32_t>(value);
  return negative ? static_cast<std::uint32_t>(0u - result) : result;
}

}  // namespace Vurn
