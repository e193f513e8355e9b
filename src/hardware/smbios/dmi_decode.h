// The SMBIOS answers the library asks for: the system UUID, manufacturer and
// product name (structure type 1) and the baseboard product (type 2).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "hardware/smbios/dmi_table.h"
#include "hardware/smbios/smbios_parse.h"

namespace Vurn::Hardware {

class CDmiDecode {
 public:
  // A table of the running system's family.
  CDmiDecode();
  // A table read the way the given family code leads to.
  explicit CDmiDecode(int osFamily);
  virtual ~CDmiDecode();

  // Loads the table, once per call (call not null); the getters answer empty
  // until it succeeds.
  bool Load(Vurn::Request::Call* call = nullptr);

  std::string GetSystemUuid() const;
  std::string GetSystemManufacturer() const;
  std::string GetSystemProductName() const;
  std::string GetBoardProduct() const;

  // The first structure of the type, in table order.
  bool FindStructure(std::uint8_t type, DmiHeader& header) const;
  // String number of the structure into out (see ReadSmbiosString).
  bool GetString(const DmiHeader& header, std::uint8_t number, char* out, std::size_t outSize) const;
  // The 16 UUID bytes as text for the table version (see FormatSmbiosUuid).
  static bool FormatUuid(const std::uint8_t* bytes, std::uint16_t version, char* out, std::size_t outSize);

 private:
  // The string whose number is at offset of the first structure of type.
  std::string StringField(std::uint8_t type, std::size_t offset) const;
  std::size_t WalkableSize() const;

  std::shared_ptr<CDmiTable> table_;
};

}  // namespace Vurn::Hardware
