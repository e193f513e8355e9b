#include <string>

#include "hardware/disks/volume_serial.h"
#include "platform/win32.h"

namespace Vurn::Hardware {

std::string GetVolumeSerialNumber() {
  DWORD serial = 0;
  DWORD maximumComponentLength = 0;
  DWORD fileSystemFlags = 0;
  // A failed call leaves the serial at 0, which is the answer then.
  ::GetVolumeInformationA("C:\\", nullptr, 0, &serial, &maximumComponentLength, &fileSystemFlags, nullptr, 0);
  return std::to_string(static_cast<unsigned long>(serial));
}

}  // namespace Vurn::Hardware
