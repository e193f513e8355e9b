// Version, names, folders, desktop metrics, power and processor information
// of the simulated API.
#include <cstring>
#include <mutex>

#include "platform/sim/cpu/station_cpu.h"
#include "platform/sim/os/api_system.h"
#include "platform/sim/os/station_os.h"
#include "platform/sim/sim_object.h"
#include "platform/sim/station.h"

using namespace Vurn::Platform::Sim;

namespace {

// Cuts the text to capacity - 1 characters and ends it with a NUL: 200 characters into
// szCSDVersion[128] keep the first 127. The capacity must be at least 1, since capacity - 1 would
// wrap at 0.
void CopyText(char* destination, std::size_t capacity, const std::string& text) {
  std::size_t n = text.size() < capacity ? text.size() : capacity - 1;
  std::memcpy(destination, text.data(), n);
  destination[n] = '\0';
}

}  // namespace

// The checks come before the first write, so a refused call leaves the structure as it was. A bad
// size is reported ahead of the station's own failure setting.
BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
  const SimCall call("GetVersionExA");
  Station& station = call.station();
  const VersionState& v = station.os.version;
  if (info == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  const DWORD size = info->dwOSVersionInfoSize;
  const bool extended = size == sizeof(OSVERSIONINFOEXA);
  if (size != sizeof(OSVERSIONINFOA) && !extended) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (extended && !v.acceptsExtended) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (v.fails) return Fail(ERROR_INVALID_FUNCTION, FALSE);

  info->dwMajorVersion = v.major;
  info->dwMinorVersion = v.minor;
  info->dwBuildNumber = v.build;
  info->dwPlatformId = v.platformId;
  // CopyText stops at the NUL; clearing first keeps the caller's old bytes out of the rest of the
  // field.
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  CopyText(info->szCSDVersion, sizeof info->szCSDVersion, v.csdVersion);
  if (extended) {
    // Valid because both structures start with the same fields and the caller stated 156 bytes;
    // with 148 these writes would land past its end.
    auto* ex = reinterpret_cast<LPOSVERSIONINFOEXA>(info);
    ex->wServicePackMajor = v.servicePackMajor;
    ex->wServicePackMinor = v.servicePackMinor;
    ex->wSuiteMask = v.suiteMask;
    ex->wProductType = v.productType;
    ex->wReserved = 0;
  }
  return TRUE;
}

// With the 11-character "WS-SIM-0042", *size 11 fails and becomes 12, while *size 12 succeeds and
// becomes 11. A station without a name fails before *size is read or changed.
BOOL WINAPI GetComputerNameA(LPSTR buffer, LPDWORD size) {
  const SimCall call("GetComputerNameA");
  Station& station = call.station();
  if (size == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (!station.os.computerName) return Fail(ERROR_FILE_NOT_FOUND, FALSE);
  const std::string& name = *station.os.computerName;
  const DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (buffer == nullptr || *size < needed) {
    *size = needed;
    return Fail(ERROR_BUFFER_OVERFLOW, FALSE);
  }
  std::memcpy(buffer, name.c_str(), needed);
  *size = needed - 1;
  return TRUE;
}

UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size) {
  const SimCall call("GetWindowsDirectoryA");
  Station& station = call.station();
  const std::string& folder = station.os.windowsFolder;
  if (folder.empty()) return Fail(ERROR_PATH_NOT_FOUND, 0u);
  // Too small a buffer sets no error: for "C:\Windows", size 10 returns 11 and copies nothing,
  // while size 11 copies and returns 10.
  if (buffer == nullptr || size <= folder.size()) return static_cast<UINT>(folder.size() + 1);
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return static_cast<UINT>(folder.size());
}

int WINAPI GetSystemMetrics(int index) {
  const SimCall call("GetSystemMetrics");
  Station& station = call.station();
  auto it = station.os.systemMetrics.find(index);
  // An index the station does not list gives 0 without an error, just like a metric set to 0.
  return it == station.os.systemMetrics.end() ? 0 : it->second;
}

BOOL WINAPI GetSystemPowerStatus(LPSYSTEM_POWER_STATUS status) {
  const SimCall call("GetSystemPowerStatus");
  Station& station = call.station();
  if (status == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  const OsState& os = station.os;
  if (os.powerStatusFails) return Fail(ERROR_INVALID_FUNCTION, FALSE);
  status->ACLineStatus = os.acLineStatus;
  status->BatteryFlag = os.batteryFlag;
  status->BatteryLifePercent = os.batteryLifePercent;
  status->Reserved1 = 0;
  status->BatteryLifeTime = BATTERY_LIFE_UNKNOWN;
  status->BatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;
  return TRUE;
}

void WINAPI GetSystemInfo(LPSYSTEM_INFO info) {
  const SimCall call("GetSystemInfo");
  Station& station = call.station();
  const OsState& os = station.os;
  // Leaves wProcessorLevel and wProcessorRevision at 0 when the station has no CPUID leaf 1.
  std::memset(info, 0, sizeof *info);
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
  info->dwPageSize = os.pageSize;
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(0x00010000u));
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(0x7FFEFFFFu));
  const DWORD processors = os.numberOfProcessors == 0 ? 1 : os.numberOfProcessors;
  // One bit per processor: 4 give 0xF. From 32 up the mask is fixed, as shifting a 32-bit
  // DWORD_PTR by 32 is undefined.
  info->dwActiveProcessorMask = processors >= 32 ? 0xFFFFFFFFu : ((DWORD_PTR{1} << processors) - 1);
  info->dwNumberOfProcessors = processors;
  info->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
  info->dwAllocationGranularity = os.allocationGranularity;
  // Family and model/stepping, as Windows derives them from CPUID leaf 1.
  auto leaf = station.cpu.leaves.find(1);
  if (leaf != station.cpu.leaves.end()) {
    const std::uint32_t eax = leaf->second[0];
    std::uint32_t family = (eax >> 8) & 0xF;
    std::uint32_t model = (eax >> 4) & 0xF;
    // The extended family counts only with base family 0xF; the sum stays at or above 0xF, so the
    // next line still adds the extended model.
    if (family == 0xF) family += (eax >> 20) & 0xFF;
    if (family == 0x6 || family >= 0xF) model |= ((eax >> 16) & 0xF) << 4;
    info->wProcessorLevel = static_cast<WORD>(family);
    // For eax 0x000206A7, model 0xA with extended model 2 becomes 0x2A, so family 6 and stepping 7
    // give level 6 and revision 0x2A07.
    info->wProcessorRevision = static_cast<WORD>((model << 8) | (eax & 0xF));
  }
}
