// Drive identity through SMART_RCV_DRIVE_DATA with a minimal request (only
// the command register set) in one buffer that is both request and reply.
#pragma once

#include "hardware/disks/disk_info.h"

namespace QV::Hardware {

class CPhysicalDriveNtUsingSmart final : public CDiskInfo {
 public:
  CPhysicalDriveNtUsingSmart() = default;
  bool ReadDrive(int drive) override;
};

}  // namespace QV::Hardware
