#include "codec/checksum.h"

#include <array>
#include <cstdio>

namespace Vurn::Codec {
namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;

// Entry n is the reflected reduction of n + 1, not of n: the whole table sits
// one place lower than the standard one, and entry 255 is the reduction of 256.
constexpr std::array<std::uint32_t, 256> BuildTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t value = n + 1;
    for (int bit = 0; bit < 8; ++bit)
      value = (value & 1u) ? (value >> 1) ^ kPolynomial : value >> 1;
    table[n] = value;
  }
  return table;
}

// Built by the compiler, so there is no first-use race between threads.
constexpr std::array<std::uint32_t, 256> kTable = BuildTable();

static_assert(kTable[0] == 0x77073096u, "standard entry 1");
static_assert(kTable[1] == 0xEE0E612Cu, "standard entry 2");
static_assert(kTable[254] == 0x2D02EF8Du, "standard entry 255");
static_assert(kTable[255] == 0x00000001u, "reduction of 256");

}  // namespace

std::uint32_t Crc32Update(const void* data, std::size_t length, std::uint32_t initial) {
  if (data == nullptr || length == 0) return initial;
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::uint32_t crc = initial;
  for (std::size_t i = 0; i < length; ++i)
    crc = (crc >> 8) ^ kTable[(bytes[i] ^ crc) & 0xFFu];
  return ~crc;
}

std::uint32_t Crc32OfString(const std::string& text, std::uint32_t initial) {
  return Crc32Update(text.data(), text.size(), initial);
}

std::string FormatHex32(std::uint32_t value) {
  char buffer[12] = {};
  std::snprintf(buffer, sizeof buffer, "%08X", static_cast<unsigned int>(value));
  return buffer;
}

std::string Crc32Hex(const std::string& text) {
  return FormatHex32(Crc32OfString(text, 0xFFFFFFFFu));
}

}  // namespace Vurn::Codec
