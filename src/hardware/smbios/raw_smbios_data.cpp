/*
 * Splits a firmware-table reply into version, table pointer and table length; the table is not
 * copied, so the reply must outlive the result.
 */
#include "hardware/smbios/raw_smbios_data.h"

namespace Vurn::Hardware {

bool ParseRawSmbiosData(const std::uint8_t* reply, std::size_t returned, RawSmbiosData& data) {
  constexpr std::size_t kHeaderSize = 8;
  if (reply == nullptr || returned < kHeaderSize) return false;
  const std::uint32_t length = static_cast<std::uint32_t>(reply[4]) | static_cast<std::uint32_t>(reply[5]) << 8 |
                               static_cast<std::uint32_t>(reply[6]) << 16 | static_cast<std::uint32_t>(reply[7]) << 24;
  // Major 2 and minor 6 give 0x0206, so versions compare as plain numbers.
  data.version = static_cast<std::uint16_t>(reply[1] << 8 | reply[2]);
  data.table = reply + kHeaderSize;
  data.tableLength = length < returned - kHeaderSize ? length : returned - kHeaderSize;
  return true;
}

}  // namespace Vurn::Hardware
