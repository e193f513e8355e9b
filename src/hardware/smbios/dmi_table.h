// The SMBIOS structure table: found, copied and kept. Two ways lead to it,
// chosen by the operating-system family: the firmware-table service (Server
// 2003 and later), or the BIOS area of physical memory (2000 and XP).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "hardware/smbios/physical_memory.h"
#include "hardware/smbios/smbios_parse.h"
#include "request/request_context.h"

namespace Vurn::Hardware {

class CDmiTable {
 public:
  // The family of the running system.
  CDmiTable();
  // The given family code.
  explicit CDmiTable(int osFamily);
  virtual ~CDmiTable();
  CDmiTable(const CDmiTable&) = delete;
  CDmiTable& operator=(const CDmiTable&) = delete;

  // Loads the table once per call of the library (every table of the same
  // family in that call answers from that one load); without a call, anew.
  bool Load(Vurn::Request::Call* call = nullptr);

  std::uint16_t GetVersion() const { return version_; }
  std::uint16_t GetLength() const { return length_; }
  std::uint16_t GetCount() const { return count_; }
  // The table copy (its first byte is the table's); empty before a Load.
  std::shared_ptr<const std::vector<std::uint8_t>> GetBuffer() const { return buffer_; }

 private:
  struct Loaded;
  Loaded LoadAnew();
  bool LoadFromFirmware();
  bool LoadFromPhysicalMemory();
  bool ReadFromPhysicalMemory(const SmbiosEntryPoint& entry);
  std::uint32_t PageSize() const;
  std::uint32_t MappedSize(std::uint32_t address);
  Vurn::Hardware::CPhysicalMemory& Memory();

  std::uint16_t version_ = 0;
  // The table's physical address (physical-memory way only).
  std::uint32_t address_ = 0;
  std::uint16_t length_ = 0;
  std::uint16_t count_ = 0;
  int osFamily_ = 0;
  std::uint32_t pageOffset_ = 0;
  std::shared_ptr<std::vector<std::uint8_t>> buffer_;
  // Made when the physical-memory way is taken.
  std::shared_ptr<Vurn::Hardware::CPhysicalMemory> memory_;
};

}  // namespace Vurn::Hardware
