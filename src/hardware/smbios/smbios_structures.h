// Walking an SMBIOS structure table. Pure: every read stays inside the
// size bytes given, whatever the table's lengths and counts say.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hardware/smbios/dmi_header.h"

namespace Vurn::Hardware {

// Structures in a table of size bytes, each stepped over by its formatted
// length and its string set.
std::size_t CountSmbiosStructures(const std::uint8_t* table, std::size_t size);

// The first structure of the given type among the first count structures.
// The walk stops at a structure whose header does not fit, whose formatted
// length is below 4, or whose string set does not end inside the table; a
// header it returns has its formatted area and string set inside the table.
bool FindSmbiosStructure(const std::uint8_t* table, std::size_t size, std::size_t count, std::uint8_t type,
                         DmiHeader& header);

}  // namespace Vurn::Hardware
