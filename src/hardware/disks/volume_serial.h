// The serial of the system volume.
#pragma once

#include <string>

namespace Vurn::Hardware {

// The serial of the volume at "C:\" in decimal; "0" when it cannot be read.
std::string GetVolumeSerialNumber();

}  // namespace Vurn::Hardware
