#include "hardware/smbios/smbios_structures.h"

namespace Vurn::Hardware {

std::size_t CountSmbiosStructures(const std::uint8_t* table, std::size_t size) {
  std::size_t p = 0;
  std::size_t count = 0;
  // A last byte too short for a header is not a structure.
  while (p + 1 < size) {
    p += table[p + 1];
    while (p + 1 < size && (table[p] != 0 || table[p + 1] != 0)) ++p;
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

}  // namespace Vurn::Hardware
