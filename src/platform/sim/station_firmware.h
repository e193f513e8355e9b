// The station's SMBIOS table and physical memory.
#pragma once

namespace Sim {

struct FirmwareState {};

}  // namespace Sim
