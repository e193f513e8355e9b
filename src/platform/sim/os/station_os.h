// The station's operating system: version, names, desktop and power.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace Vurn::Platform::Sim {

struct Station;

struct VersionState {
  std::uint32_t platformId = 2;
  std::uint32_t major = 6;
  std::uint32_t minor = 1;
  // As GetVersionExA reports it: Windows 9x also carries the version in the
  // high 16 bits.
  std::uint32_t build = 7601;
  std::string csdVersion = "Service Pack 1";
  std::uint16_t servicePackMajor = 1;
  std::uint16_t servicePackMinor = 0;
  std::uint16_t suiteMask = 0x0100;
  std::uint8_t productType = 1;
  // Old systems accept only the short OSVERSIONINFOA.
  bool acceptsExtended = true;
  bool fails = false;
};

struct OsState {
  VersionState version;
  // Empty optional: GetComputerNameA fails.
  std::optional<std::string> computerName = std::string("WS-SIM-0042");
  // Volume serials by root path ("C:\\"); a missing root fails the query.
  std::map<std::string, std::uint32_t> volumeSerials = {{"C:\\", 0xA1B2C3D4u}};
  // The Windows folder is also a folder entry of the station's files; after
  // changing these three, call SyncWindowsFolder so that CreateFileA and
  // GetFileTime see the change.
  std::string windowsFolder = "C:\\Windows";
  // Last write of the Windows folder as a FILETIME value (100 ns since 1601).
  std::uint64_t windowsFolderWriteTime = 129330144000000000ull;  // 2010-10-31 16:00:00 UTC
  bool windowsFolderOpenable = true;
  // GetSystemPowerStatus.
  bool powerStatusFails = false;
  std::uint8_t batteryFlag = 128;  // no system battery
  std::uint8_t acLineStatus = 1;   // on mains
  std::uint8_t batteryLifePercent = 255;  // unknown
  std::map<int, int> systemMetrics;  // index -> value; absent = 0
  // GetSystemInfo.
  std::uint32_t pageSize = 4096;
  std::uint32_t allocationGranularity = 65536;
  std::uint32_t numberOfProcessors = 4;

  // The files-model key of the Windows folder entry that SyncWindowsFolder
  // last wrote, so that a moved folder does not leave its old entry behind.
  std::string syncedWindowsFolderKey;

  // Defined with the os area's registrations, so that every station links them.
  OsState();
};

// Makes the station's files hold the Windows folder as os describes it.
void SyncWindowsFolder(Station& station);

}  // namespace Vurn::Platform::Sim
