// GetSystemFirmwareTable, an export of "kernel32.dll" since Windows XP x64 /
// Server 2003 SP1; only the SMBIOS provider is simulated.
#include "platform/sim/firmware/sim_firmware_table.h"

#include <cstring>
#include <mutex>

#include "platform/sim/firmware/api_firmware.h"
#include "platform/sim/firmware/station_firmware.h"
#include "platform/sim/sim_object.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {
namespace {

constexpr DWORD kRsmb = 0x52534D42u;  // 'RSMB'
constexpr DWORD kErrorNotFound = 1168;

// The raw SMBIOS data as the service returns it: calling method, major and
// minor version, DMI revision, the 32-bit table length, then the table.
std::vector<std::uint8_t> RawSmbiosData(const FirmwareState& firmware) {
  if (firmware.rawFirmwareTable) return *firmware.rawFirmwareTable;
  const std::vector<std::uint8_t>& table = firmware.smbiosTable;
  std::vector<std::uint8_t> data(8, 0);
  data[1] = firmware.majorVersion;
  data[2] = firmware.minorVersion;
  data[3] = firmware.dmiRevision;
  const std::uint32_t length = static_cast<std::uint32_t>(table.size());
  for (int i = 0; i < 4; ++i) data[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
  data.insert(data.end(), table.begin(), table.end());
  return data;
}

}  // namespace

UINT WINAPI SimGetSystemFirmwareTable(DWORD provider, DWORD tableId, PVOID buffer, DWORD bufferSize) {
  const SimCall call("GetSystemFirmwareTable");
  Station& station = call.station();
  if (provider != kRsmb) return Fail(ERROR_INVALID_FUNCTION, 0u);
  const std::vector<std::uint8_t> data = RawSmbiosData(station.firmware);
  if (data.empty()) return Fail(kErrorNotFound, 0u);
  const DWORD size = static_cast<DWORD>(data.size());
  // A size-only query (or a short buffer) gets the size needed and nothing.
  if (buffer == nullptr || bufferSize < size) {
    // A table that grows between calls: the size told is short of the need.
    const DWORD shortfall = buffer == nullptr ? station.firmware.sizeQueryShortfall : 0;
    station.lastError = ERROR_INSUFFICIENT_BUFFER;
    return size > shortfall ? size - shortfall : 0;
  }
  std::memcpy(buffer, data.data(), size);
  return size;
}

}  // namespace Vurn::Platform::Sim
