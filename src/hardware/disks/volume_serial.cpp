#include <string>

#include "hardware/disks/volume_serial.h"
#include "platform/win32.h"
#include "request/request_context.h"

namespace QV::Hardware {

std::string GetVolumeSerialNumber() {
  static const Vurn::Request::Slot kSerial{"volume serial"};
  return Vurn::Request::Once(kSerial, [] {
    DWORD serial = 0;
    DWORD maximumComponentLength = 0;
    DWORD fileSystemFlags = 0;
    // A failed call leaves the serial at 0, which is the answer then.
    ::GetVolumeInformationA("C:\\", nullptr, 0, &serial, &maximumComponentLength, &fileSystemFlags, nullptr, 0);
    return std::to_string(static_cast<unsigned long>(serial));
  });
}

}  // namespace QV::Hardware
