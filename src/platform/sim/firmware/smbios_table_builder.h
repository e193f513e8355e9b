// SMBIOS tables and entry points built from a description, for the
// station's firmware and for tests that need a table of their own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Vurn::Platform::Sim {

// One SMBIOS structure as a table builder takes it: the formatted area after
// the 4-byte header, and the string set (numbered from 1).
struct SmbiosStructure {
  std::uint8_t type = 0;
  std::uint16_t handle = 0;
  std::vector<std::uint8_t> formatted;
  std::vector<std::string> strings;
};

// The structure table: each structure, its header, its strings and the
// double NUL that ends its string set.
std::vector<std::uint8_t> BuildSmbiosTable(const std::vector<SmbiosStructure>& structures);

// The 31-byte entry point (anchors and both checksums) for a table.
std::vector<std::uint8_t> BuildSmbiosEntryPoint(std::uint8_t major, std::uint8_t minor, std::uint16_t tableLength,
                                                std::uint32_t tableAddress, std::uint16_t structureCount);

// The texts and UUID of a table made by MakeSmbiosStructures; the defaults
// describe a plausible desktop.
struct SmbiosDescription {
  std::string biosVendor = "Northwind Systems";
  std::string biosVersion = "A14";
  std::string biosDate = "06/18/2013";
  std::string manufacturer = "Northwind Systems";
  std::string product = "OptiStation 7010";
  std::string version = "01";
  std::string serial = "7H2KQ5J";
  // As stored in the table (SMBIOS 2.6 and later: the first three fields
  // little-endian), here 5D2C4A1E-8B3F-4E07-9C61-2A7D4F0E8B13.
  std::array<std::uint8_t, 16> uuid = {0x1E, 0x4A, 0x2C, 0x5D, 0x3F, 0x8B, 0x07, 0x4E,
                                       0x9C, 0x61, 0x2A, 0x7D, 0x4F, 0x0E, 0x8B, 0x13};
  std::string sku = "OptiStation 7010";
  std::string family = "Desktop";
  std::string boardManufacturer = "Northwind Systems";
  std::string boardProduct = "0KRC95";
  std::string boardVersion = "A01";
  std::string boardSerial = "/7H2KQ5J/CN1296134A0129/";
};

// BIOS (type 0), system (1), baseboard (2) and end of table (127).
std::vector<SmbiosStructure> MakeSmbiosStructures(const SmbiosDescription& description);

// The 16 stored UUID bytes for its text form "XXXXXXXX-XXXX-XXXX-XXXX-
// XXXXXXXXXXXX" under the byte order of the given SMBIOS version; false when
// the text is not of that form.
bool UuidBytesFromText(const std::string& text, std::uint16_t version, std::array<std::uint8_t, 16>& bytes);

}  // namespace Vurn::Platform::Sim
