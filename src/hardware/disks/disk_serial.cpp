#include "hardware/disks/disk_serial.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/handles.h"
#include "request/call_devices.h"

namespace Vurn::Hardware {
namespace {

// --- the SMART method --------------------------------------------------------

static_assert(sizeof(SENDCMDOUTPARAMS) - 1 + kIdentifyBlockSize == 528, "the reply holds the IDENTIFY block");

// The driver reads the request without its one-byte data array.
constexpr DWORD kIdentifyRequestLength = sizeof(SENDCMDINPARAMS) - 1;

// --- the minimal SMART method ------------------------------------------------

// SENDCMDINPARAMS (33 bytes) followed by room for the 512 IDENTIFY bytes.
constexpr DWORD kMinimalBufferSize = sizeof(SENDCMDINPARAMS) + kIdentifyBlockSize;
static_assert(kMinimalBufferSize == 545, "request and reply share 545 bytes");

// --- the SCSI miniport method --------------------------------------------------

constexpr DWORD kHeaderLength = sizeof(SRB_IO_CONTROL);
constexpr DWORD kDataLength = sizeof(SENDCMDOUTPARAMS) + kIdentifyBlockSize;
// The header and the request without its one-byte data array.
constexpr DWORD kRequestLength = kHeaderLength + sizeof(SENDCMDINPARAMS) - 1;
static_assert(kDataLength == 529 && kRequestLength == 60, "miniport request and reply lengths");
constexpr DWORD kMiniportBufferSize = kHeaderLength + kDataLength;
static_assert(kMiniportBufferSize == 557, "the buffer holds header and reply");
constexpr ULONG kTimeoutSeconds = 10000;
// The IDENTIFY block in the reply, and the first raw byte of its model.
constexpr std::size_t kBlockOffset = kHeaderLength + offsetof(SENDCMDOUTPARAMS, bBuffer);
constexpr std::size_t kModelFirstByte = 54;

// The method's device, opened for reading and writing as the SMART and
// miniport control codes require: once per call, or for this read alone
// (holder keeps it).
HANDLE OpenDevice(DriveReadMethod method, int drive, Vurn::Request::Call* call, Vurn::Platform::FileHandle& holder) {
  return Vurn::Request::OpenDeviceForCall(call, DriveDevicePath(method, drive), holder);
}

bool Opened(HANDLE device) { return Vurn::Platform::FileHandleTraits::IsValid(device); }

// A drive's answer to SMART_GET_VERSION, which both SMART ways need: asked
// once for the two (the drive answers the same question alike, and a driver
// that refuses it costs a round trip to the driver each time).
struct SmartVersion {
  bool asked = false;
  bool answered = false;
  GETVERSIONINPARAMS reply;
};

bool AskSmartVersion(HANDLE device, SmartVersion& version) {
  if (!version.asked) {
    version.asked = true;
    std::memset(&version.reply, 0, sizeof version.reply);
    DWORD returned = 0;
    version.answered = ::DeviceIoControl(device, SMART_GET_VERSION, nullptr, 0, &version.reply,
                                         sizeof version.reply, &returned, nullptr) != FALSE;
  }
  return version.answered;
}

bool ReadBySmart(int drive, IdentifyWords& words, Vurn::Request::Call* call, SmartVersion& smartVersion) {
  Vurn::Platform::FileHandle holder;
  const HANDLE device = OpenDevice(DriveReadMethod::kSmart, drive, call, holder);
  if (!Opened(device)) return false;

  if (!AskSmartVersion(device, smartVersion)) return false;
  const GETVERSIONINPARAMS& version = smartVersion.reply;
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
  std::uint8_t reply[528] = {};
  DWORD returned = 0;
  if (!::DeviceIoControl(device, SMART_RCV_DRIVE_DATA, &request, kIdentifyRequestLength, reply, sizeof reply,
                         &returned, nullptr)) {
    return false;
  }
  words = WidenIdentifyWords(reply + offsetof(SENDCMDOUTPARAMS, bBuffer));
  return true;
}

bool ReadBySmartMinimal(int drive, IdentifyWords& words, Vurn::Request::Call* call, SmartVersion& smartVersion) {
  Vurn::Platform::FileHandle holder;
  const HANDLE device = OpenDevice(DriveReadMethod::kSmartMinimal, drive, call, holder);
  if (!Opened(device)) return false;

  // This method only needs the version question answered; the device map is
  // not read.
  if (!AskSmartVersion(device, smartVersion)) return false;

  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kMinimalBufferSize]);
  if (!buffer) return false;
  std::memset(buffer.get(), 0, kMinimalBufferSize);
  SENDCMDINPARAMS request;
  std::memset(&request, 0, sizeof request);
  request.irDriveRegs.bCommandReg = ID_CMD;
  std::memcpy(buffer.get(), &request, sizeof request);
  DWORD returned = 0;
  if (!::DeviceIoControl(device, SMART_RCV_DRIVE_DATA, buffer.get(), sizeof(SENDCMDINPARAMS), buffer.get(),
                         kMinimalBufferSize, &returned, nullptr)) {
    return false;
  }
  words = WidenIdentifyWords(buffer.get() + offsetof(SENDCMDOUTPARAMS, bBuffer));
  return true;
}

bool ReadByScsiMiniport(int drive, IdentifyWords& words, Vurn::Request::Call* call) {
  Vurn::Platform::FileHandle holder;
  const HANDLE port = OpenDevice(DriveReadMethod::kScsiMiniport, drive, call, holder);
  if (!Opened(port)) return false;

  std::uint8_t buffer[kMiniportBufferSize] = {};
  SRB_IO_CONTROL header;
  std::memset(&header, 0, sizeof header);
  header.HeaderLength = kHeaderLength;
  std::memcpy(header.Signature, "SCSIDISK", 8);
  header.Timeout = kTimeoutSeconds;
  header.ControlCode = IOCTL_SCSI_MINIPORT_IDENTIFY;
  header.Length = kDataLength;
  std::memcpy(buffer, &header, sizeof header);

  SENDCMDINPARAMS request;
  std::memset(&request, 0, sizeof request);
  request.irDriveRegs.bCommandReg = ID_CMD;
  request.bDriveNumber = static_cast<BYTE>(drive);
  std::memcpy(buffer + kHeaderLength, &request, sizeof request);

  DWORD returned = 0;
  if (!::DeviceIoControl(port, IOCTL_SCSI_MINIPORT, buffer, kRequestLength, buffer, sizeof buffer, &returned,
                         nullptr)) {
    return false;
  }
  // A miniport without a device there may succeed with an empty block.
  if (buffer[kBlockOffset + kModelFirstByte] == 0) return false;
  words = WidenIdentifyWords(buffer + kBlockOffset);
  return true;
}

bool ReadIdentifyBlockSharing(DriveReadMethod method, int drive, IdentifyWords& words, Vurn::Request::Call* call,
                              SmartVersion& smartVersion) {
  switch (method) {
    case DriveReadMethod::kSmart:
      return ReadBySmart(drive, words, call, smartVersion);
    case DriveReadMethod::kSmartMinimal:
      return ReadBySmartMinimal(drive, words, call, smartVersion);
    case DriveReadMethod::kScsiMiniport:
      return ReadByScsiMiniport(drive, words, call);
  }
  return false;
}

}  // namespace

std::string DriveDevicePath(DriveReadMethod method, int drive) {
  char path[100] = {};
  if (method == DriveReadMethod::kScsiMiniport) {
    std::snprintf(path, sizeof path, "\\\\.\\Scsi%d:", drive);
  } else {
    std::snprintf(path, sizeof path, "\\\\.\\PhysicalDrive%d", drive);
  }
  return path;
}

bool ReadIdentifyBlock(DriveReadMethod method, int drive, IdentifyWords& words, Vurn::Request::Call* call) {
  SmartVersion smartVersion;
  return ReadIdentifyBlockSharing(method, drive, words, call, smartVersion);
}

BYTE ChooseIdentifyCommand(int drive, const GETVERSIONINPARAMS& version) {
  // The map has room for four positions (ATA in bits 0-3, ATAPI in 4-7).
  if (drive >= 0 && drive < 4 && ((version.bIDEDeviceMap >> drive) & 0x10) != 0) return ATAPI_ID_CMD;
  return ID_CMD;
}

bool ReadDiskIdentity(DiskIdentity& out, Vurn::Request::Call* call) {
  SmartVersion smartVersion;
  for (DriveReadMethod method :
       {DriveReadMethod::kSmart, DriveReadMethod::kSmartMinimal, DriveReadMethod::kScsiMiniport}) {
    IdentifyWords words{};
    DiskIdentity identity;
    if (ReadIdentifyBlockSharing(method, 0, words, call, smartVersion) && ParseIdentity(words, identity)) {
      out = identity;
      return true;
    }
  }
  return false;
}

std::string GetDiskSerialNumber(Vurn::Request::Call* call) {
  DiskIdentity identity;
  std::memset(&identity, 0, sizeof identity);
  return ReadDiskIdentity(identity, call) ? std::string(identity.serial) : std::string();
}

}  // namespace Vurn::Hardware
