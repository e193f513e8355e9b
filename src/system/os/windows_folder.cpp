#include "system/os/windows_folder.h"

#include <cstring>

#include "platform/handles.h"
#include "platform/win32.h"
#include "system/os/os_probe_caches.h"

namespace Vurn::System {
namespace {

// 100-nanosecond intervals from 1601-01-01 (FILETIME) to 1970-01-01.
constexpr std::int64_t kFileTimeOfUnixEpoch = 116444736000000000LL;
constexpr std::int64_t kFileTimeTicksPerSecond = 10000000LL;

}  // namespace

const char* GetWindowsDirectoryPath() {
  char* buffer = Detail::WindowsFolderBuffer();
  if (buffer[0] == '\0') {
    const UINT length = ::GetWindowsDirectoryA(buffer, Detail::kWindowsFolderBufferSize);
    // 0 is a failure, and a result this large is the size the path would
    // need: either way the buffer holds no path.
    if (length == 0 || length >= Detail::kWindowsFolderBufferSize) buffer[0] = '\0';
    buffer[Detail::kWindowsFolderBufferSize - 1] = '\0';
  }
  return buffer;
}

namespace {

std::int64_t ReadWindowsFolderWriteTime() {
  // A folder opens only with backup semantics; no data access is needed to
  // read its times.
  Platform::FileHandle folder(::CreateFileA(GetWindowsDirectoryPath(), 0,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder) return -1;
  FILETIME lastWrite;
  std::memset(&lastWrite, 0, sizeof lastWrite);
  ::GetFileTime(folder.Get(), nullptr, nullptr, &lastWrite);
  const auto ticks = static_cast<std::int64_t>((static_cast<std::uint64_t>(lastWrite.dwHighDateTime) << 32) |
                                               lastWrite.dwLowDateTime);
  return (ticks - kFileTimeOfUnixEpoch) / kFileTimeTicksPerSecond;
}

}  // namespace

std::int64_t GetWindowsFolderWriteTime() { return ReadWindowsFolderWriteTime(); }

}  // namespace Vurn::System
