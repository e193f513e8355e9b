// The strings of an SMBIOS structure. Pure.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hardware/smbios/dmi_header.h"

namespace Vurn::Hardware {

// String number (from 1) of the structure's string set into out, truncated
// to outSize - 1 bytes and NUL-terminated, with every control byte, DEL and
// byte from 0x80 up shown as '.'. False (no value) for number 0, a number
// beyond the set, a header outside the table, or a string that is not
// terminated inside the table.
bool ReadSmbiosString(const std::uint8_t* table, std::size_t size, const DmiHeader& header, std::uint8_t number,
                      char* out, std::size_t outSize);

}  // namespace Vurn::Hardware
