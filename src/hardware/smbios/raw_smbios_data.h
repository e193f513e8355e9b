// The reply of the firmware-table service for the SMBIOS provider: a 8-byte
// header (calling method, major and minor version, DMI revision, 32-bit
// table length) and the table. Pure.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vurn::Hardware {

struct RawSmbiosData {
  std::uint16_t version = 0;  // major in the high byte
  const std::uint8_t* table = nullptr;
  // The header's table length, never more than the reply holds after it.
  std::size_t tableLength = 0;
};

// False when the reply is too short for its header.
bool ParseRawSmbiosData(const std::uint8_t* reply, std::size_t returned, RawSmbiosData& data);

}  // namespace Vurn::Hardware
