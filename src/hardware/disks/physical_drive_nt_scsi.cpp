#include "hardware/disks/physical_drive_nt_scsi.h"

#include <cstdio>
#include <cstring>

namespace QV::Hardware {
namespace {

constexpr DWORD kHeaderLength = sizeof(SRB_IO_CONTROL);
constexpr DWORD kDataLength = sizeof(SENDCMDOUTPARAMS) + kIdentifyBlockSize;
// The header and the request without its one-byte data array.
constexpr DWORD kRequestLength = kHeaderLength + sizeof(SENDCMDINPARAMS) - 1;
static_assert(kDataLength == 529 && kRequestLength == 60, "miniport request and reply lengths");
static_assert(kHeaderLength + kDataLength == 557, "the buffer holds header and reply");

constexpr ULONG kTimeoutSeconds = 10000;
// The IDENTIFY block in the reply, and the first raw byte of its model.
constexpr std::size_t kBlockOffset = kHeaderLength + offsetof(SENDCMDOUTPARAMS, bBuffer);
constexpr std::size_t kModelFirstByte = 54;

}  // namespace

const char* CPhysicalDriveNtScsi::GetDevicePath(int drive, char* buffer, int size) {
  if (buffer != nullptr && size > 0) std::snprintf(buffer, static_cast<std::size_t>(size), "\\\\.\\Scsi%d:", drive);
  return buffer;
}

bool CPhysicalDriveNtScsi::ReadDrive(int drive) {
  QV::Platform::FileHandle port = OpenDevice(drive);
  if (!port) return false;

  SRB_IO_CONTROL header;
  std::memset(&header, 0, sizeof header);
  header.HeaderLength = kHeaderLength;
  std::memcpy(header.Signature, "SCSIDISK", 8);
  header.Timeout = kTimeoutSeconds;
  header.ControlCode = IOCTL_SCSI_MINIPORT_IDENTIFY;
  header.Length = kDataLength;
  std::memcpy(buffer_, &header, sizeof header);
  SENDCMDINPARAMS request;
  std::memset(&request, 0, sizeof request);
  request.irDriveRegs.bCommandReg = ID_CMD;
  request.bDriveNumber = static_cast<BYTE>(drive);
  std::memcpy(buffer_ + kHeaderLength, &request, sizeof request);

  DWORD returned = 0;
  if (!::DeviceIoControl(port.Get(), IOCTL_SCSI_MINIPORT, buffer_, kRequestLength, buffer_, sizeof buffer_, &returned,
                         nullptr)) {
    return false;
  }
  // A miniport without a device there may succeed with an empty block.
  if (buffer_[kBlockOffset + kModelFirstByte] == 0) return false;
  StoreIdentifyData(WidenIdentifyWords(buffer_ + kBlockOffset));
  return true;
}

}  // namespace QV::Hardware
