/*
 * Scans a BIOS area copy for an anchor and hands each candidate to the full check, which tests
 * bounds, both anchors and both checksums before it fills the entry. A failed candidate therefore
 * leaves the caller's entry untouched.
 */
#include "hardware/smbios/smbios_entry_point.h"

#include <cstring>

namespace Vurn::Hardware {
namespace {

constexpr std::size_t kEntryPointSize = 0x1F;
constexpr std::size_t kLastOffset = 0xFFF0;
constexpr std::size_t kLastCandidate = 0xFFE0;

// Only the low byte of the sum counts: 0xFF and 0x01 add up to 0x100, which passes.
bool AddsUpToZero(const std::uint8_t* bytes, std::size_t count) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += bytes[i];
  return (sum & 0xFFu) == 0;
}

std::uint32_t Read32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t Read16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

bool HasAnchor(const std::uint8_t* area, std::size_t size, std::size_t offset) {
  return offset <= size && size - offset >= 4 && std::memcmp(area + offset, "_SM_", 4) == 0;
}

}  // namespace

bool CheckSmbiosEntryPoint(const std::uint8_t* area, std::size_t size, std::size_t offset, SmbiosEntryPoint& entry) {
  // The first test keeps the unsigned subtraction from wrapping when offset lies past the end.
  if (offset > size || size - offset < kEntryPointSize) return false;
  const std::uint8_t* ep = area + offset;
  if (std::memcmp(ep, "_SM_", 4) != 0) return false;
  const std::size_t covered = ep[0x05];
  // The covered length is a byte from the data and can exceed 0x1F, so it needs its own bounds
  // check.
  if (size - offset < covered || !AddsUpToZero(ep, covered)) return false;
  if (std::memcmp(ep + 0x10, "_DMI_", 5) != 0 || !AddsUpToZero(ep + 0x10, 15)) return false;
  entry.version = static_cast<std::uint16_t>(ep[0x06] << 8 | ep[0x07]);
  entry.tableAddress = Read32(ep + 0x18);
  entry.tableLength = Read16(ep + 0x16);
  entry.structureCount = Read16(ep + 0x1C);
  return true;
}

bool FindSmbiosEntryPoint(const std::uint8_t* area, std::size_t size, std::size_t& offset, SmbiosEntryPoint& entry) {
  for (std::size_t at = offset; at <= kLastOffset && at < size; at += 16) {
    if (!HasAnchor(area, size, at) || at > kLastCandidate) continue;
    if (CheckSmbiosEntryPoint(area, size, at, entry)) {
      offset = at;
      return true;
    }
    // Together with the loop's own step this moves 32 bytes on: after a failure at 0x100 the next
    // offset tried is 0x120.
    at += 16;
  }
  return false;
}

}  // namespace Vurn::Hardware
