/*
 * Decodes SMBIOS data held in memory, from locating the table to the text of single values. A
 * table comes either directly from a firmware reply or through the address and length in an entry
 * point. The structure search then yields a header that points into that table, and the string
 * reader needs the same table again to resolve a string number. Nothing is allocated or kept
 * between calls, so the caller's buffer must outlive the views handed out.
 */
#include "hardware/smbios/smbios_parse.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace Vurn::Hardware {

bool ParseRawSmbiosData(const std::uint8_t* reply, std::size_t returned, RawSmbiosData& data) {
  constexpr std::size_t kHeaderSize = 8;
  if (reply == nullptr || returned < kHeaderSize) return false;
  const std::uint32_t length = static_cast<std::uint32_t>(reply[4]) | static_cast<std::uint32_t>(reply[5]) << 8 |
                               static_cast<std::uint32_t>(reply[6]) << 16 | static_cast<std::uint32_t>(reply[7]) << 24;
  data.version = static_cast<std::uint16_t>(reply[1] << 8 | reply[2]);
  data.table = reply + kHeaderSize;
  // A header that claims 5000 bytes in a reply of 1008 yields a table of 1000.
  data.tableLength = length < returned - kHeaderSize ? length : returned - kHeaderSize;
  return true;
}

namespace {

constexpr std::size_t kEntryPointSize = 0x1F;
constexpr std::size_t kLastOffset = 0xFFF0;
constexpr std::size_t kLastCandidate = 0xFFE0;

bool AddsUpToZero(const std::uint8_t* bytes, std::size_t count) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += bytes[i];
  return (sum & 0xFFu) == 0;
}

// Built byte by byte, so neither alignment nor the host's byte order matters: 00 10 0E 00 gives
// 0x000E1000.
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
  if (offset > size || size - offset < kEntryPointSize) return false;
  const std::uint8_t* ep = area + offset;
  if (std::memcmp(ep, "_SM_", 4) != 0) return false;
  const std::size_t covered = ep[0x05];
  if (size - offset < covered || !AddsUpToZero(ep, covered)) return false;
  // The 15 bytes from 0x10 end exactly at 0x1F, the size checked at the start, so they need no
  // further bounds check.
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
    at += 16;
  }
  return false;
}

// Unlike the search below, this also counts a last structure whose string set is cut off by the
// end of the table.
std::size_t CountSmbiosStructures(const std::uint8_t* table, std::size_t size) {
  std::size_t p = 0;
  std::size_t count = 0;
  // A last byte too short for a header is not a structure.
  while (p + 1 < size) {
    p += table[p + 1];
    while (p + 1 < size && (table[p] != 0 || table[p + 1] != 0)) ++p;
    // Steps over the two closing NULs. It also guarantees progress when the length byte is 0, so
    // the loop ends on any data.
    p += 2;
    ++count;
  }
  return count;
}

bool FindSmbiosStructure(const std::uint8_t* table, std::size_t size, std::size_t count, std::uint8_t type,
                         DmiHeader& header) {
  std::size_t position = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (position > size || size - position < 4) return false;
    const std::uint8_t length = table[position + 1];
    if (length < 4) return false;
    // The string set ends with two NULs, which must lie inside the table.
    std::size_t end = position + length;
    while (end + 1 < size && (table[end] != 0 || table[end + 1] != 0)) ++end;
    // If the scan ran out of table without finding the pair, end is now past size and the next
    // test fails. For a structure at 0 with length 4 and the one string "AB", the pair lies at 6
    // and 7 and the next structure starts at 8.
    end += 2;
    if (end > size) return false;
    if (table[position] == type) {
      header.type = table[position];
      header.length = length;
      header.data = table + position;
      return true;
    }
    position = end;
  }
  return false;
}

bool ReadSmbiosString(const std::uint8_t* table, std::size_t size, const DmiHeader& header, std::uint8_t number,
                      char* out, std::size_t outSize) {
  if (number == 0 || out == nullptr || outSize == 0 || header.data == nullptr) return false;
  // Compared as integers, since ordering pointers into unrelated buffers is not defined. A header
  // that points outside this table is refused here.
  const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(table);
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(header.data);
  if (at < begin || at - begin >= size) return false;
  std::size_t p = static_cast<std::size_t>(at - begin) + header.length;
  if (p > size) return false;

  // In "AB", NUL, "CD", NUL, NUL, number 2 stops at the C. Number 3 or higher stops at the closing
  // NUL, which the test after the loop turns into false.
  while (number > 1 && p < size && table[p] != 0) {
    while (p < size && table[p] != 0) ++p;
    if (p < size) ++p;
    --number;
  }
  if (p >= size || table[p] == 0) return false;
  std::size_t end = p;
  while (end < size && table[end] != 0) ++end;
  if (end == size) return false;

  std::size_t n = 0;
  // One byte of out is held back for the NUL. A truncated string still counts as success, and an
  // outSize of 1 gives an empty one.
  for (; p < end && n + 1 < outSize; ++p, ++n) {
    // As a signed char, a byte from 0x80 up is negative, so the one comparison with 0x20 catches
    // it along with the control bytes.
    const auto c = static_cast<signed char>(table[p]);
    out[n] = (c < 0x20 || c == 0x7F) ? '.' : static_cast<char>(c);
  }
  out[n] = '\0';
  return true;
}

bool FormatSmbiosUuid(const std::uint8_t* bytes, std::uint16_t version, char* out, std::size_t outSize) {
  if (bytes == nullptr || out == nullptr || outSize < 37) return false;
  bool allZero = true;
  bool allOnes = true;
  // Always reads 16 bytes; there is no length parameter, so the caller must make sure they are
  // there.
  for (int i = 0; i < 16; ++i) {
    allZero = allZero && bytes[i] == 0x00;
    allOnes = allOnes && bytes[i] == 0xFF;
  }
  if (allZero || allOnes) return false;
  const std::uint8_t* b = bytes;
  // Stored bytes 00 11 22 33 44 55 66 77 begin the text as 33221100-5544-7766 from 2.6 on, and as
  // 00112233-4455-6677 before. The last eight bytes keep their order in both.
  if (version >= 0x0206) {
    std::snprintf(out, outSize, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[3], b[2],
                  b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  } else {
    std::snprintf(out, outSize, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  }
  return true;
}

}  // namespace Vurn::Hardware
