// The 512-byte ATA IDENTIFY block and the drive identity taken from it. Pure:
// bytes in, texts out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Vurn::Hardware {

constexpr std::size_t kIdentifyBlockSize = 512;
constexpr std::size_t kIdentityFieldSize = 100;

// The block as 256 words, each widened to 32 bits.
using IdentifyWords = std::array<std::uint32_t, 256>;

struct DiskIdentity {
  char serial[kIdentityFieldSize];
  char model[kIdentityFieldSize];
  char revision[kIdentityFieldSize];
};

// Words of a block as the drive sends them (little-endian).
IdentifyWords WidenIdentifyWords(const std::uint8_t* block);

// The text of words first..last (inclusive), each word's high byte first,
// into out (zeroed by the caller, at least 2 * (last - first + 1) + 1 bytes):
// trailing blanks become NUL, never the first character; an embedded NUL
// ends the text there. False (out untouched) when the range does not fit.
bool ExtractIdentifyString(const IdentifyWords& words, int first, int last, char* out, std::size_t outSize);

// Serial (words 10-19), model (27-46) and revision (23-26). True when all
// three are present and the serial starts, or ends at its 20th character,
// with an ASCII letter or digit; identity is zeroed and filled only then.
bool ParseIdentity(const IdentifyWords& words, DiskIdentity& identity);

}  // namespace Vurn::Hardware
