// The adapters' NDIS devices, as CreateFileA opens them by adapter name.
#pragma once

#include <memory>
#include <string>

namespace Vurn::Platform::Sim {

struct Station;
class SimDevice;

// "\\.\{adapter name}" -> the adapter's NDIS device, or null.
std::shared_ptr<SimDevice> ResolveNdisDevice(Station& station, const std::string& lowerPath);

}  // namespace Vurn::Platform::Sim
