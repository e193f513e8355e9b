// GetVolumeInformationA over the station's volume serials.
#include <cstring>
#include <mutex>
#include <string>

#include "platform/sim/os/station_os.h"
#include "platform/sim/sim_object.h"
#include "platform/sim/station.h"
#include "platform/sim/storage/api_storage.h"

using namespace Vurn::Platform::Sim;

namespace {

// The label and file system every simulated volume reports.
constexpr char kFileSystem[] = "NTFS";
constexpr DWORD kFileSystemFlags = 0x03E706FFu;
constexpr DWORD kMaximumComponentLength = 255;

// A null buffer means the caller doesn't want that name and counts as success. Otherwise size must
// also cover the terminator: "NTFS" needs 5, so a size of 4 returns false and writes nothing.
bool CopyName(const char* name, LPSTR buffer, DWORD size) {
  if (buffer == nullptr) return true;
  const std::size_t length = std::strlen(name);
  if (size <= length) return false;
  std::memcpy(buffer, name, length + 1);
  return true;
}

}  // namespace

BOOL WINAPI GetVolumeInformationA(LPCSTR rootPath, LPSTR volumeNameBuffer, DWORD volumeNameSize,
                                  LPDWORD volumeSerialNumber, LPDWORD maximumComponentLength,
                                  LPDWORD fileSystemFlags, LPSTR fileSystemNameBuffer, DWORD fileSystemNameSize) {
  const SimCall call("GetVolumeInformationA");
  Station& station = call.station();
  // No root: the current folder's, which the simulated process keeps on C:.
  const std::string root = Lower(rootPath == nullptr ? "C:\\" : rootPath);
  // The root must end in a backslash: "C:" is refused here, while "C:\" goes on as "c:\".
  if (root.empty() || root.back() != '\\') return Fail(ERROR_INVALID_NAME, FALSE);
  const std::uint32_t* serial = nullptr;
  // Both sides are lower-cased, so the case of a profile's key doesn't matter. The loop runs to
  // the end, so of keys that differ only in case the last one visited wins.
  for (const auto& kv : station.os.volumeSerials) {
    if (Lower(kv.first) == root) serial = &kv.second;
  }
  if (serial == nullptr) return Fail(ERROR_PATH_NOT_FOUND, FALSE);
  // The empty label still needs one byte for its terminator. Both names are copied before the
  // numbers are stored, so a short name buffer leaves the serial, component length and flags
  // untouched.
  if (!CopyName("", volumeNameBuffer, volumeNameSize) || !CopyName(kFileSystem, fileSystemNameBuffer, fileSystemNameSize)) {
    return Fail(ERROR_BAD_LENGTH, FALSE);
  }
  if (volumeSerialNumber != nullptr) *volumeSerialNumber = *serial;
  if (maximumComponentLength != nullptr) *maximumComponentLength = kMaximumComponentLength;
  if (fileSystemFlags != nullptr) *fileSystemFlags = kFileSystemFlags;
  return TRUE;
}
