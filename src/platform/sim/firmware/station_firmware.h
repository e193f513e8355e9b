// The station's SMBIOS table and physical memory.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace Vurn::Platform::Sim {

struct FirmwareState {
  // The SMBIOS structure table and the version the firmware announces.
  std::vector<std::uint8_t> smbiosTable;
  std::uint8_t majorVersion = 2;
  std::uint8_t minorVersion = 7;
  std::uint8_t dmiRevision = 0;
  // Number of structures announced by the entry point; empty = counted.
  std::optional<std::uint16_t> structureCount;

  // GetSystemFirmwareTable('RSMB'). When set, returned verbatim in place of
  // the header and table built from the fields above.
  std::optional<std::vector<std::uint8_t>> rawFirmwareTable;
  // The size-only query reports this many bytes less than the data needs
  // (a table that grew between two calls).
  std::uint32_t sizeQueryShortfall = 0;

  // "\Device\PhysicalMemory". The BIOS area (0xF0000-0xFFFFF) holds the
  // 31-byte entry point at entryPointAddress (when writeEntryPoint), which
  // points at the table placed at tableAddress; the rest reads as zeros.
  // memoryPatches are written over that image last (stray anchors, damaged
  // entry points).
  bool writeEntryPoint = true;
  std::uint32_t entryPointAddress = 0x000FC2A0u;
  std::uint32_t tableAddress = 0x000FC2D0u;
  std::map<std::uint64_t, std::vector<std::uint8_t>> memoryPatches;
  std::uint64_t physicalMemorySize = 0x80000000ull;
  // Only an administrator may open the section; some releases deny it to
  // every user-mode caller.
  bool physicalMemoryAdminOnly = true;
  bool physicalMemoryDenied = false;
  // Windows looks object names up without regard to case unless the
  // administrator turned that off (ObCaseInsensitive = 0); then only a
  // request with OBJ_CASE_INSENSITIVE may spell the name in another case.
  bool objectNamesCaseSensitive = false;

  // The table of the default SmbiosDescription, version 2.7.
  FirmwareState();
};

}  // namespace Vurn::Platform::Sim
