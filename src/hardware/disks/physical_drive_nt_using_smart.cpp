/*
 * Identifies a drive by first requiring its driver to answer SMART_GET_VERSION, then sending an
 * IDENTIFY request and passing the widened words of the reply to StoreIdentifyData. Nothing is
 * stored unless both calls succeed.
 */
#include "hardware/disks/physical_drive_nt_using_smart.h"

#include <cstring>
#include <memory>
#include <new>

namespace QV::Hardware {
namespace {

// SENDCMDINPARAMS (33 bytes) followed by room for the 512 IDENTIFY bytes.
constexpr DWORD kBufferSize = sizeof(SENDCMDINPARAMS) + kIdentifyBlockSize;
static_assert(kBufferSize == 545, "request and reply share 545 bytes");

}  // namespace

bool CPhysicalDriveNtUsingSmart::ReadDrive(int drive) {
  QV::Platform::FileHandle device = OpenDevice(drive);
  if (!device) return false;

  // This method only needs the call to succeed; the device map is not read.
  std::uint8_t version[sizeof(GETVERSIONINPARAMS)] = {};
  DWORD returned = 0;
  if (!::DeviceIoControl(device.Get(), SMART_GET_VERSION, nullptr, 0, version, sizeof version, &returned, nullptr)) {
    return false;
  }

  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kBufferSize]);
  if (!buffer) return false;
  std::memset(buffer.get(), 0, kBufferSize);
  SENDCMDINPARAMS request;
  std::memset(&request, 0, sizeof request);
  request.irDriveRegs.bCommandReg = ID_CMD;
  // The driver's reply overwrites this request, so nothing may be read back from it after the
  // call. The IDENTIFY block then starts at offset 16 and ends at 528, inside the 545 bytes.
  std::memcpy(buffer.get(), &request, sizeof request);
  if (!::DeviceIoControl(device.Get(), SMART_RCV_DRIVE_DATA, buffer.get(), sizeof(SENDCMDINPARAMS), buffer.get(),
                         kBufferSize, &returned, nullptr)) {
    return false;
  }
  StoreIdentifyData(WidenIdentifyWords(buffer.get() + offsetof(SENDCMDOUTPARAMS, bBuffer)));
  return true;
}

}  // namespace QV::Hardware
