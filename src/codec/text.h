// Plain text that every layer reads alike: lower case by the ASCII rule,
// texts cut at a separator, and the numbers of texts. All text is single
// bytes; nothing is converted between character sets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Vurn::Codec {

// Lower case by the ASCII rule: only 'A'..'Z' change, whatever the locale, as
// the system compares paths and names here.
inline char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string LowerAscii(std::string text) {
  for (char& c : text) c = LowerAscii(c);
  return text;
}

// In place, up to the NUL.
inline void LowerAsciiInPlace(char* text) {
  for (; *text != '\0'; ++text) *text = LowerAscii(*text);
}

// Cuts text at every occurrence of the whole separator string. Empty pieces
// between separators are kept only with keepEmpty; an empty rest after the
// last separator is never kept. An empty separator gives the whole text as
// the one piece. out is cleared first.
void SplitText(const std::string& text, const std::string& separator, bool keepEmpty,
               std::vector<std::string>& out);
std::vector<std::string> SplitText(const std::string& text, const std::string& separator,
                                   bool keepEmpty);

// Reading numbers: one reading of a sign and decimal digits, and the forms
// the station key, the counters and the registry cache read.

// Reads an unsigned 32-bit number: base 16 when the text is longer than two
// characters and starts with "0x" (lower-case x only), base 10 otherwise.
// Leading white space and a sign are accepted, reading stops at the first
// character that is no digit, a minus negates modulo 2^32, a value too large
// for 32 bits gives 0xFFFFFFFF, and null or digit-less text gives 0.
std::uint32_t ParseUnsigned(const char* text);

// The sign and decimal digits at the start of a text.
struct LeadingDecimal {
  bool negative = false;
  std::uint64_t magnitude = 0;  // stopped at the limit given
  std::size_t digits = 0;       // read before the first other character (or the limit)
};

// Reads an optional "+" or "-" and the decimal digits after it, after white
// space when skipSpace; the magnitude stops growing, and reading stops, once
// it would pass limit (which it is then set to).
LeadingDecimal ReadLeadingDecimal(std::string_view text, bool skipSpace, std::uint64_t limit);

}  // namespace Vurn::Codec
