// The simulated drive and SCSI port devices. Each answers like its driver:
// it checks the control code, the rights the handle was opened with, the
// buffer lengths and the fields the driver reads, and answers only a
// well-formed request, so that a collector with a wrong size or field fails
// here as it would on Windows.
#include "platform/sim/storage/sim_storage_devices.h"

#include <cstring>
#include <mutex>
#include <string>

#include "platform/sim/sim_object.h"
#include "platform/sim/station.h"
#include "platform/sim/storage/api_storage.h"
#include "platform/sim/storage/station_storage.h"

namespace Vurn::Platform::Sim {
namespace {

constexpr DWORD kSmartInputLength = sizeof(SENDCMDINPARAMS) - 1;                       // 32
constexpr DWORD kSmartReplyLength = sizeof(SENDCMDOUTPARAMS) - 1 + IDENTIFY_BUFFER_SIZE;  // 528
constexpr DWORD kSrbHeaderLength = sizeof(SRB_IO_CONTROL);                              // 28
constexpr DWORD kMiniportInputLength = kSrbHeaderLength + kSmartInputLength;            // 60
constexpr DWORD kErrorRevisionMismatch = 1306;

// The rights a control code asks of its handle (bits 14-15 of the code).
DWORD RequiredAccess(DWORD code) { return (code >> 14) & 3u; }

DWORD GrantedAccess(DWORD desiredAccess) {
  DWORD granted = 0;
  if (desiredAccess & GENERIC_READ) granted |= FILE_READ_ACCESS;
  if (desiredAccess & GENERIC_WRITE) granted |= FILE_WRITE_ACCESS;
  return granted;
}

bool Refuse(DWORD* error, DWORD code) {
  *error = code;
  return false;
}

// Writes the SENDCMDOUTPARAMS of a successful IDENTIFY at out.
void WriteIdentifyReply(std::uint8_t* out, const std::vector<std::uint8_t>& identify) {
  std::memset(out, 0, kSmartReplyLength);
  SENDCMDOUTPARAMS reply{};
  reply.cBufferSize = IDENTIFY_BUFFER_SIZE;
  std::memcpy(out, &reply, offsetof(SENDCMDOUTPARAMS, bBuffer));
  std::memcpy(out + offsetof(SENDCMDOUTPARAMS, bBuffer), identify.data(),
              identify.size() < IDENTIFY_BUFFER_SIZE ? identify.size() : IDENTIFY_BUFFER_SIZE);
}

// Opening a disk or port for reading or writing needs an administrator;
// opening it for neither (attributes only) does not.
class StorageDevice : public SimDevice {
 public:
  StorageDevice(Station& station, int number) : station_(station), number_(number) {}

  DWORD Open(DWORD desiredAccess, DWORD, DWORD) override {
    std::lock_guard<std::recursive_mutex> lock(station_.mutex);
    const bool asksData = (desiredAccess & (GENERIC_READ | GENERIC_WRITE)) != 0;
    if (!Present()) return ERROR_FILE_NOT_FOUND;
    if (asksData && AdminOnly() && !station_.isAdministrator) return ERROR_ACCESS_DENIED;
    granted_ = GrantedAccess(desiredAccess);
    return 0;
  }

 protected:
  virtual bool Present() const = 0;
  virtual bool AdminOnly() const = 0;
  bool Allowed(DWORD code) const { return (RequiredAccess(code) & ~granted_) == 0; }

  Station& station_;
  int number_;
  DWORD granted_ = 0;
};

class DriveDevice : public StorageDevice {
 public:
  using StorageDevice::StorageDevice;

  bool Control(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned,
               DWORD* error) override {
    std::lock_guard<std::recursive_mutex> lock(station_.mutex);
    // Each version question counted apart, answered or not: a driver that
    // refuses it costs its round trip all the same.
    if (code == SMART_GET_VERSION) station_.calls.Add("SMART_GET_VERSION");
    auto it = station_.storage.drives.find(number_);
    if (it == station_.storage.drives.end()) return Refuse(error, ERROR_FILE_NOT_FOUND);
    const DriveState& drive = it->second;
    if (code != SMART_GET_VERSION && code != SMART_RCV_DRIVE_DATA) return Refuse(error, ERROR_INVALID_FUNCTION);
    if (!Allowed(code)) return Refuse(error, ERROR_ACCESS_DENIED);
    return code == SMART_GET_VERSION ? Version(drive, out, outSize, returned, error)
                                     : Identify(drive, in, inSize, out, outSize, returned, error);
  }

 protected:
  bool Present() const override { return station_.storage.drives.count(number_) != 0; }
  bool AdminOnly() const override { return station_.storage.drives.at(number_).adminOnly; }

 private:
  static bool Version(const DriveState& drive, void* out, DWORD outSize, DWORD* returned, DWORD* error) {
    if (!drive.answersVersion) return Refuse(error, ERROR_INVALID_FUNCTION);
    if (out == nullptr || outSize < sizeof(GETVERSIONINPARAMS)) return Refuse(error, ERROR_INSUFFICIENT_BUFFER);
    GETVERSIONINPARAMS version{};
    version.bVersion = drive.version;
    version.bRevision = drive.revision;
    version.bIDEDeviceMap = drive.ideDeviceMap;
    version.fCapabilities = drive.capabilities;
    std::memcpy(out, &version, sizeof version);
    *returned = sizeof version;
    return true;
  }

  static bool Identify(const DriveState& drive, const void* in, DWORD inSize, void* out, DWORD outSize,
                       DWORD* returned, DWORD* error) {
    if (!drive.answersIdentify) return Refuse(error, ERROR_INVALID_FUNCTION);
    const DWORD needed = drive.minimumInputLength > kSmartInputLength ? drive.minimumInputLength : kSmartInputLength;
    if (in == nullptr || inSize < needed) return Refuse(error, ERROR_INVALID_PARAMETER);
    if (out == nullptr || outSize < kSmartReplyLength) return Refuse(error, ERROR_INSUFFICIENT_BUFFER);
    // The request is read whole before the reply is written: the two may be
    // one buffer.
    SENDCMDINPARAMS request{};
    std::memcpy(&request, in, inSize < sizeof request ? inSize : sizeof request);
    if (drive.requiresBufferSize && request.cBufferSize < IDENTIFY_BUFFER_SIZE) {
      return Refuse(error, ERROR_INVALID_PARAMETER);
    }
    const std::vector<std::uint8_t>* data = nullptr;
    if (request.irDriveRegs.bCommandReg == ID_CMD) {
      data = &drive.identify;
    } else if (request.irDriveRegs.bCommandReg == ATAPI_ID_CMD) {
      data = &drive.identifyPacket;
    } else {
      return Refuse(error, ERROR_INVALID_PARAMETER);
    }
    if (data->empty()) return Refuse(error, ERROR_IO_DEVICE);  // the device aborted the command
    WriteIdentifyReply(static_cast<std::uint8_t*>(out), *data);
    *returned = kSmartReplyLength;
    return true;
  }
};

class ScsiPortDevice : public StorageDevice {
 public:
  using StorageDevice::StorageDevice;

  bool Control(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned,
               DWORD* error) override {
    std::lock_guard<std::recursive_mutex> lock(station_.mutex);
    auto it = station_.storage.scsiPorts.find(number_);
    if (it == station_.storage.scsiPorts.end()) return Refuse(error, ERROR_FILE_NOT_FOUND);
    const ScsiPortState& port = it->second;
    if (code != IOCTL_SCSI_MINIPORT) return Refuse(error, ERROR_INVALID_FUNCTION);
    if (!Allowed(code)) return Refuse(error, ERROR_ACCESS_DENIED);
    // The port driver: a whole header, of this revision, and a buffer that
    // holds the header and the data it announces.
    if (in == nullptr || inSize < kSrbHeaderLength) return Refuse(error, ERROR_INVALID_PARAMETER);
    SRB_IO_CONTROL header;
    std::memcpy(&header, in, sizeof header);
    if (header.HeaderLength != kSrbHeaderLength) return Refuse(error, kErrorRevisionMismatch);
    const std::uint64_t total = std::uint64_t{header.HeaderLength} + header.Length;
    if (total > (inSize > outSize ? inSize : outSize)) return Refuse(error, ERROR_INVALID_PARAMETER);
    if (!port.answersMiniport) return Refuse(error, ERROR_INVALID_FUNCTION);
    // The miniport: its signature and control code, the command block after
    // the header, and room for the reply it writes there.
    if (std::memcmp(header.Signature, "SCSIDISK", 8) != 0) return Refuse(error, ERROR_INVALID_FUNCTION);
    if (header.ControlCode != IOCTL_SCSI_MINIPORT_IDENTIFY) return Refuse(error, ERROR_INVALID_FUNCTION);
    if (inSize < kMiniportInputLength) return Refuse(error, ERROR_INVALID_PARAMETER);
    if (header.Length < kSmartReplyLength || out == nullptr || outSize < kSrbHeaderLength + kSmartReplyLength) {
      return Refuse(error, ERROR_INSUFFICIENT_BUFFER);
    }
    SENDCMDINPARAMS request{};
    const DWORD requestBytes = inSize - kSrbHeaderLength;
    std::memcpy(&request, static_cast<const std::uint8_t*>(in) + kSrbHeaderLength,
                requestBytes < sizeof request ? requestBytes : sizeof request);
    if (request.irDriveRegs.bCommandReg != ID_CMD) return Refuse(error, ERROR_INVALID_PARAMETER);
    auto target = port.identify.find(request.bDriveNumber);
    if (target == port.identify.end() || target->second.empty()) return Refuse(error, ERROR_IO_DEVICE);

    auto* reply = static_cast<std::uint8_t*>(out);
    header.ReturnCode = 0;
    std::memcpy(reply, &header, sizeof header);
    WriteIdentifyReply(reply + kSrbHeaderLength, target->second);
    const std::uint64_t written = total < outSize ? total : outSize;
    *returned = static_cast<DWORD>(written);
    return true;
  }

 protected:
  bool Present() const override { return station_.storage.scsiPorts.count(number_) != 0; }
  bool AdminOnly() const override { return station_.storage.scsiPorts.at(number_).adminOnly; }
};

// "<prefix><decimal>" -> the number; -1 when the rest is not plain digits.
int DeviceNumber(const std::string& path, const std::string& prefix, const std::string& suffix) {
  if (path.size() <= prefix.size() + suffix.size() || path.compare(0, prefix.size(), prefix) != 0 ||
      path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return -1;
  }
  const std::string digits = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
  if (digits.empty() || digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoi(digits);
}

}  // namespace

std::shared_ptr<SimDevice> ResolveStorageDevice(Station& station, const std::string& lowerPath) {
  std::lock_guard<std::recursive_mutex> lock(station.mutex);
  int drive = DeviceNumber(lowerPath, "\\\\.\\physicaldrive", "");
  if (drive >= 0 && station.storage.drives.count(drive) != 0) return std::make_shared<DriveDevice>(station, drive);
  int port = DeviceNumber(lowerPath, "\\\\.\\scsi", ":");
  if (port >= 0 && station.storage.scsiPorts.count(port) != 0) return std::make_shared<ScsiPortDevice>(station, port);
  return nullptr;
}

}  // namespace Vurn::Platform::Sim
