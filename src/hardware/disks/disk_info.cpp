/*
 * Gives the drive readers their common parts: opening the device by its path, keeping one accepted
 * identity and handing it out. The getters return pointers into the reader itself, so they are
 * valid only as long as it lives.
 */
#include "hardware/disks/disk_info.h"

#include <cstdio>
#include <cstring>

namespace QV::Hardware {

const char* CDiskInfo::GetSerialNumber() { return serial_[0] != '\0' ? serial_ : nullptr; }
const char* CDiskInfo::GetModelNumber() { return model_[0] != '\0' ? model_ : nullptr; }
const char* CDiskInfo::GetRevisionNumber() { return revision_[0] != '\0' ? revision_ : nullptr; }

const char* CDiskInfo::GetDevicePath(int drive, char* buffer, int size) {
  if (buffer != nullptr && size > 0) std::snprintf(buffer, static_cast<std::size_t>(size), "\\\\.\\PhysicalDrive%d", drive);
  return buffer;
}

QV::Platform::FileHandle CDiskInfo::OpenDevice(int drive) {
  char path[100] = {};
  // The call is virtual, so a reader that overrides GetDevicePath also changes which device is
  // opened here.
  GetDevicePath(drive, path, sizeof path);
  return QV::Platform::FileHandle(::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                nullptr, OPEN_EXISTING, 0, nullptr));
}

void CDiskInfo::StoreIdentifyData(const IdentifyWords& words) {
  // The serial doubles as the mark of a filled reader, which works because ParseIdentity rejects
  // an empty one.
  if (serial_[0] != '\0') return;
  DiskIdentity identity;
  if (!ParseIdentity(words, identity)) return;
  std::memcpy(serial_, identity.serial, sizeof serial_);
  std::memcpy(model_, identity.model, sizeof model_);
  std::memcpy(revision_, identity.revision, sizeof revision_);
}

}  // namespace QV::Hardware
