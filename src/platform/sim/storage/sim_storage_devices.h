// The station's physical drive and SCSI port devices, as CreateFileA opens
// them.
#pragma once

#include <memory>
#include <string>

namespace Vurn::Platform::Sim {

struct Station;
class SimDevice;

// "\\.\physicaldrive<n>" and "\\.\scsi<n>:" (lower case), or null.
std::shared_ptr<SimDevice> ResolveStorageDevice(Station& station, const std::string& lowerPath);

}  // namespace Vurn::Platform::Sim
