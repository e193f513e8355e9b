#include "hardware/disks/disk_serial.h"

#include <cstring>

#include "hardware/disks/physical_drive_nt.h"
#include "hardware/disks/physical_drive_nt_scsi.h"
#include "hardware/disks/physical_drive_nt_using_smart.h"

namespace QV::Hardware {
namespace {

void CopyField(char (&to)[kIdentityFieldSize], const char* from) {
  if (from == nullptr) return;
  std::strncpy(to, from, kIdentityFieldSize - 1);
  to[kIdentityFieldSize - 1] = '\0';
}

// Each reader lives on the stack for its one read, and is destroyed as its
// own type before the next method is tried.
template <typename Reader>
bool TryReader(DiskIdentity& out) {
  Reader reader;
  if (!reader.ReadDrive(0) || reader.GetSerialNumber() == nullptr) return false;
  CopyField(out.serial, reader.GetSerialNumber());
  CopyField(out.model, reader.GetModelNumber());
  CopyField(out.revision, reader.GetRevisionNumber());
  return true;
}

}  // namespace

bool ReadDiskIdentity(DiskIdentity& out) {
  return TryReader<CPhysicalDriveNt>(out) || TryReader<CPhysicalDriveNtUsingSmart>(out) ||
         TryReader<CPhysicalDriveNtScsi>(out);
}

std::string GetDiskSerialNumber() {
  DiskIdentity identity;
  std::memset(&identity, 0, sizeof identity);
  return ReadDiskIdentity(identity) ? std::string(identity.serial) : std::string();
}

}  // namespace QV::Hardware
