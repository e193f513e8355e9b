// The view of one SMBIOS structure inside a table copy.
#pragma once

#include <cstdint>

namespace Vurn::Hardware {

struct DmiHeader {
  std::uint8_t type = 0;
  std::uint8_t length = 0;  // of the formatted area, header included
  const std::uint8_t* data = nullptr;  // the structure's first byte
};

}  // namespace Vurn::Hardware
