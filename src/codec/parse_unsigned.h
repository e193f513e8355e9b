// Reads a number from text as the options, genes and report code need it.
#pragma once

#include <cstdint>

namespace Vurn {

// Reads an unsigned 32-bit number: base 16 when the text is longer than two
// characters and starts with "0x" (lower-case x only), base 10 otherwise.
// Leading white space and a sign are accepted, reading stops at the first
// character that is no digit, a minus negates modulo 2^32, a value too large
// for 32 bits gives 0xFFFFFFFF, and null or digit-less text gives 0.
std::uint32_t ParseUnsigned(const char* text);

}  // namespace Vurn
