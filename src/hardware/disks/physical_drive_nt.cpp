#include "hardware/disks/physical_drive_nt.h"

#include <cstring>

#include "hardware/disks/choose_identify_command.h"

namespace QV::Hardware {
namespace {

static_assert(sizeof(SENDCMDOUTPARAMS) - 1 + kIdentifyBlockSize == 528, "the reply holds the IDENTIFY block");

// The driver reads the request without its one-byte data array.
constexpr DWORD kIdentifyRequestLength = sizeof(SENDCMDINPARAMS) - 1;

}  // namespace

bool CPhysicalDriveNt::ReadDrive(int drive) {
  QV::Platform::FileHandle device = OpenDevice(drive);
  if (!device) return false;

  GETVERSIONINPARAMS version;
  std::memset(&version, 0, sizeof version);
  DWORD returned = 0;
  if (!::DeviceIoControl(device.Get(), SMART_GET_VERSION, nullptr, 0, &version, sizeof version, &returned, nullptr)) {
    return false;
  }
  // No device at any position: nothing to identify.
  if (version.bIDEDeviceMap == 0) return false;

  SENDCMDINPARAMS request;
  std::memset(&request, 0, sizeof request);
  request.cBufferSize = kIdentifyBlockSize;
  request.irDriveRegs.bFeaturesReg = 0;
  request.irDriveRegs.bSectorCountReg = 1;
  request.irDriveRegs.bCylLowReg = 0;
  request.irDriveRegs.bCylHighReg = 0;
  // Master or slave by the parity of the drive number.
  request.irDriveRegs.bDriveHeadReg = static_cast<BYTE>(0xA0 | ((drive & 1) << 4));
  request.irDriveRegs.bCommandReg = ChooseIdentifyCommand(drive, version);
  request.bDriveNumber = static_cast<BYTE>(drive);
  if (!::DeviceIoControl(device.Get(), SMART_RCV_DRIVE_DATA, &request, kIdentifyRequestLength, reply_, sizeof reply_,
                         &returned, nullptr)) {
    return false;
  }
  StoreIdentifyData(WidenIdentifyWords(reply_ + offsetof(SENDCMDOUTPARAMS, bBuffer)));
  return true;
}

}  // namespace QV::Hardware
