// The first physical drive's identity and serial.
#pragma once

#include <string>

#include "hardware/disks/identify_data.h"

namespace QV::Hardware {

// Tries the SMART method, the minimal SMART method and the SCSI miniport
// method on drive 0, in this order, until one yields an accepted identity.
// out must be zeroed; false when no method succeeded.
bool ReadDiskIdentity(DiskIdentity& out);

// The drive serial of ReadDiskIdentity, or empty.
std::string GetDiskSerialNumber();

}  // namespace QV::Hardware
