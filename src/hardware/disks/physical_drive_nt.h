// Drive identity through SMART_RCV_DRIVE_DATA with a complete IDENTIFY
// request, after SMART_GET_VERSION has shown a device at the position.
#pragma once

#include "hardware/disks/disk_info.h"

namespace QV::Hardware {

class CPhysicalDriveNt final : public CDiskInfo {
 public:
  CPhysicalDriveNt() = default;
  bool ReadDrive(int drive) override;

 private:
  // A SENDCMDOUTPARAMS with its 512 data bytes.
  std::uint8_t reply_[528] = {};
};

}  // namespace QV::Hardware
