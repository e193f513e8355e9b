/*
 * Resolves a string number by walking the NUL-terminated strings that follow a structure's
 * formatted area, then copies the string found as printable ASCII.
 */
#include "hardware/smbios/smbios_strings.h"

#include <cstdint>

namespace Vurn::Hardware {

bool ReadSmbiosString(const std::uint8_t* table, std::size_t size, const DmiHeader& header, std::uint8_t number,
                      char* out, std::size_t outSize) {
  if (number == 0 || out == nullptr || outSize == 0 || header.data == nullptr) return false;
  const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(table);
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(header.data);
  if (at < begin || at - begin >= size) return false;
  // The strings start right behind the formatted area: a structure at 0x40 with length 0x1B has
  // its first at 0x5B.
  std::size_t p = static_cast<std::size_t>(at - begin) + header.length;
  if (p > size) return false;

  while (number > 1 && p < size && table[p] != 0) {
    while (p < size && table[p] != 0) ++p;
    if (p < size) ++p;
    --number;
  }
  if (p >= size || table[p] == 0) return false;
  std::size_t end = p;
  while (end < size && table[end] != 0) ++end;
  // Reaching size means no closing NUL was found, so out is left unwritten.
  if (end == size) return false;

  std::size_t n = 0;
  for (; p < end && n + 1 < outSize; ++p, ++n) {
    const auto c = static_cast<signed char>(table[p]);
    out[n] = (c < 0x20 || c == 0x7F) ? '.' : static_cast<char>(c);
  }
  out[n] = '\0';
  return true;
}

}  // namespace Vurn::Hardware
