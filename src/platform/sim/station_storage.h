// The station's physical drives and SCSI ports with their IDENTIFY data.
#pragma once

namespace Sim {

struct StorageState {};

}  // namespace Sim
