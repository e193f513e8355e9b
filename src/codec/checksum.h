// The station's 32-bit checksum and its 8-digit text form.
//
// The checksum is a CRC-32 relative with its own table (the reflected CRC-32
// table moved down by one place), so it matches no published CRC-32. Its
// values are stored in the registry and sent to the server inside gene
// values: the table must never change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Vurn::Codec {

// Runs the checksum over length bytes from the register value initial and
// returns the complement of the final register. Null data or a zero length
// returns initial unchanged (not complemented). A long input can be fed in
// pieces by passing the complement of the previous result as initial.
std::uint32_t Crc32Update(const void* data, std::size_t length, std::uint32_t initial);

// Crc32Update over the string's stored bytes, embedded NUL bytes included.
std::uint32_t Crc32OfString(const std::string& text, std::uint32_t initial);

// Exactly eight upper-case hexadecimal digits with leading zeros.
std::string FormatHex32(std::uint32_t value);

// FormatHex32(Crc32OfString(text, 0xFFFFFFFF)): the usual token of an identifier.
std::string Crc32Hex(const std::string& text);

}  // namespace Vurn::Codec
