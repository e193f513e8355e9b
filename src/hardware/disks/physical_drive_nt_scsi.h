// Drive identity through the SCSI port's miniport (IOCTL_SCSI_MINIPORT with
// the IDENTIFY control code), for disks behind a SCSI or RAID driver.
#pragma once

#include "hardware/disks/disk_info.h"

namespace QV::Hardware {

class CPhysicalDriveNtScsi final : public CDiskInfo {
 public:
  CPhysicalDriveNtScsi() = default;
  bool ReadDrive(int drive) override;
  // "\\.\Scsi<drive>:" into buffer; returns buffer.
  const char* GetDevicePath(int drive, char* buffer, int size) override;

 private:
  // SRB_IO_CONTROL (28 bytes), then a SENDCMDOUTPARAMS with 512 data bytes.
  std::uint8_t buffer_[557] = {};
};

}  // namespace QV::Hardware
