// The SMBIOS data as the firmware and the BIOS area hold it: the
// firmware-table reply, the 2.x entry point, the structure walk, the
// strings and the system UUID text. Pure: every read stays inside the size
// bytes given, whatever the data's lengths and counts say.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vurn::Hardware {

// The view of one SMBIOS structure inside a table copy.
struct DmiHeader {
  std::uint8_t type = 0;
  std::uint8_t length = 0;  // of the formatted area, header included
  const std::uint8_t* data = nullptr;  // the structure's first byte
};

// The reply of the firmware-table service for the SMBIOS provider: a 8-byte
// header (calling method, major and minor version, DMI revision, 32-bit
// table length) and the table.
struct RawSmbiosData {
  std::uint16_t version = 0;  // major in the high byte
  const std::uint8_t* table = nullptr;
  // The header's table length, never more than the reply holds after it.
  std::size_t tableLength = 0;
};

// False when the reply is too short for its header.
bool ParseRawSmbiosData(const std::uint8_t* reply, std::size_t returned, RawSmbiosData& data);

// The SMBIOS 2.x entry point ("_SM_" ... "_DMI_") in a copy of the BIOS
// area.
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

// Structures in a table of size bytes, each stepped over by its formatted
// length and its string set.
std::size_t CountSmbiosStructures(const std::uint8_t* table, std::size_t size);

// The first structure of the given type among the first count structures.
// The walk stops at a structure whose header does not fit, whose formatted
// length is below 4, or whose string set does not end inside the table; a
// header it returns has its formatted area and string set inside the table.
bool FindSmbiosStructure(const std::uint8_t* table, std::size_t size, std::size_t count, std::uint8_t type,
                         DmiHeader& header);

// String number (from 1) of the structure's string set into out, truncated
// to outSize - 1 bytes and NUL-terminated, with every control byte, DEL and
// byte from 0x80 up shown as '.'. False (no value) for number 0, a number
// beyond the set, a header outside the table, or a string that is not
// terminated inside the table.
bool ReadSmbiosString(const std::uint8_t* table, std::size_t size, const DmiHeader& header, std::uint8_t number,
                      char* out, std::size_t outSize);

// The text of an SMBIOS system UUID:
// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (36 characters and a NUL) into out.
// From version 2.6 (0x0206) on, the first three fields are stored
// little-endian; before, all bytes are shown in stored order. False (no
// value) when all 16 bytes are 0x00 or all are 0xFF (no UUID set), or when
// out has fewer than 37 bytes.
bool FormatSmbiosUuid(const std::uint8_t* bytes, std::uint16_t version, char* out, std::size_t outSize);

}  // namespace Vurn::Hardware
