#include "system/os/os_probes.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/handles.h"
#include "platform/process_caches.h"
#include "platform/win32.h"

namespace Vurn::System {

std::string GetComputerNameText() {
  // Room for the longest NetBIOS name and its NUL; a name that needs more is
  // refused whole rather than cut.
  char name[16] = {};
  DWORD size = sizeof name;
  if (!::GetComputerNameA(name, &size)) return std::string();
  return std::string(name, strnlen(name, sizeof name));
}

std::string GetOsVersionText() {
  OSVERSIONINFOEXA info;
  std::memset(&info, 0, sizeof info);
  char text[128] = {};
  info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
  auto* shortInfo = reinterpret_cast<OSVERSIONINFOA*>(&info);
  if (::GetVersionExA(shortInfo)) {
    std::snprintf(text, sizeof text, "%i.%i.%i.%i.%i.%i.%i.%i", static_cast<std::int32_t>(info.dwPlatformId),
                  static_cast<std::int32_t>(info.dwMajorVersion), static_cast<std::int32_t>(info.dwMinorVersion),
                  static_cast<std::int32_t>(info.dwBuildNumber), static_cast<int>(info.wServicePackMajor),
                  static_cast<int>(info.wServicePackMinor), static_cast<int>(info.wProductType),
                  static_cast<int>(info.wSuiteMask));
    return text;
  }
  // Windows 9x and NT 4.0 before Service Pack 6 know only the short
  // structure: the service-pack text stands in for the product fields.
  info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
  if (::GetVersionExA(shortInfo)) {
    std::snprintf(text, sizeof text, "%i.%i.%i.%i.%i.%i.%i.0", static_cast<std::int32_t>(info.dwPlatformId),
                  static_cast<std::int32_t>(info.dwMajorVersion), static_cast<std::int32_t>(info.dwMinorVersion),
                  static_cast<std::int32_t>(info.dwBuildNumber), 0, 0,
                  static_cast<int>(static_cast<signed char>(info.szCSDVersion[0])));
    return text;
  }
  return std::string();
}

bool IsRemoteSession() {
  return ::GetSystemMetrics(SM_REMOTESESSION) != 0;
}

bool HasSystemBattery() {
  SYSTEM_POWER_STATUS status;
  std::memset(&status, 0, sizeof status);
  if (!::GetSystemPowerStatus(&status)) return false;
  return status.BatteryFlag != BATTERY_FLAG_NO_BATTERY;
}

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

namespace Detail {

std::atomic<int>& CachedOsFamilyCode() {
  static std::atomic<int> code{0};
  return code;
}

char* WindowsFolderBuffer() {
  static char buffer[kWindowsFolderBufferSize] = {};
  return buffer;
}

}  // namespace Detail

void ResetOsProbeCaches() {
  Detail::CachedOsFamilyCode().store(0);
  Detail::WindowsFolderBuffer()[0] = '\0';
}

namespace {
const Vurn::Platform::ProcessCacheRegistration kResetRegistration(&ResetOsProbeCaches);
}  // namespace

}  // namespace Vurn::System
