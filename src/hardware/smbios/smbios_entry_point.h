// Finding the SMBIOS 2.x entry point ("_SM_" ... "_DMI_") in a copy of the
// BIOS area. Pure: every read stays inside the size bytes given.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vurn::Hardware {

struct SmbiosEntryPoint {
  std::uint16_t version = 0;  // major in the high byte
  std::uint32_t tableAddress = 0;
  std::uint16_t tableLength = 0;
  std::uint16_t structureCount = 0;
};

// The candidate at offset: both anchors present, the bytes the entry point
// length covers add up to 0, and so do the 15 bytes from "_DMI_" on. False
// when any of these bytes would lie beyond size.
bool CheckSmbiosEntryPoint(const std::uint8_t* area, std::size_t size, std::size_t offset, SmbiosEntryPoint& entry);

// The first entry point from offset on, on 16-byte boundaries up to 0xFFF0;
// an anchor past 0xFFE0 is not a candidate, and after a candidate that fails
// the check the scan skips one more step. On success offset is the entry
// point's. A caller that cannot use it resumes at offset + 32.
bool FindSmbiosEntryPoint(const std::uint8_t* area, std::size_t size, std::size_t& offset, SmbiosEntryPoint& entry);

}  // namespace Vurn::Hardware
