// Reads the numbers of texts: one reading of a sign and decimal digits, and
// the forms the station key, the counters and the registry cache read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Vurn::Codec {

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
