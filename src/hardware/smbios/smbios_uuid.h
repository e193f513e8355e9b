// The text of an SMBIOS system UUID. Pure.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vurn::Hardware {

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (36 characters and a NUL) into out.
// From version 2.6 (0x0206) on, the first three fields are stored
// little-endian; before, all bytes are shown in stored order. False (no
// value) when all 16 bytes are 0x00 or all are 0xFF (no UUID set), or when
// out has fewer than 37 bytes.
bool FormatSmbiosUuid(const std::uint8_t* bytes, std::uint16_t version, char* out, std::size_t outSize);

}  // namespace Vurn::Hardware
