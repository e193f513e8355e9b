/*
 * Turns the version numbers Windows reports into a family code and keeps the result.
 * GetOsFamilyCode looks first in the process-wide atomic; while that holds 0 it runs
 * ReadOsFamilyCode through the call's slot, which asks the system, maps the answer with
 * OsFamilyFromVersion and stores it. The platform id picks the 9x or the NT mapping. Since 0 means
 * both "unrecognised" and "nothing kept yet", storing an unrecognised result leaves the atomic as
 * good as empty.
 */
#include "system/os/os_family_code.h"

#include <cstring>

#include "platform/win32.h"
#include "request/request_context.h"
#include "system/os/os_probes.h"

namespace Vurn::System {
namespace {

int Windows9xFamily(std::uint32_t major, std::uint32_t minor, std::uint32_t build) {
  if (major != 4) return OsFamily::Unknown;
  switch (minor) {
    case 0:
      switch (build) {
        case 950: return OsFamily::Windows95;
        case 951: return OsFamily::Windows95Build951;
        case 1111: return OsFamily::Windows95Osr2;
        default: return OsFamily::Windows9xOther;
      }
    case 10:
      switch (build) {
        case 1998: return OsFamily::Windows98;
        case 2222: return OsFamily::Windows98Se;
        default: return OsFamily::Windows9xOther;
      }
    case 90:
      return OsFamily::WindowsMe;
    default:
      return OsFamily::Windows9xOther;
  }
}

// Releases from 8 on report their own numbers only to a host that declares
// support for them; such numbers fall in with Windows 2000 to Server 2003.
int WindowsNtFamily(std::uint32_t major, std::uint32_t minor) {
  switch (major) {
    case 0:
    case 1:
    case 2: return OsFamily::WindowsNtOther;
    case 3: return OsFamily::WindowsNt3;
    case 4: return OsFamily::WindowsNt4;
    case 6:
      if (minor == 0) return OsFamily::WindowsVista;
      if (minor == 1) return OsFamily::Windows7;
      return OsFamily::Unknown;  // 6.2: a release from 8 on, to a host without a manifest
    case 7: return OsFamily::Windows7;
    default:  // 5, and 8 and above
      if (minor == 0) return OsFamily::Windows2000;
      if (minor == 1) return OsFamily::WindowsXp;
      return OsFamily::WindowsServer2003;
  }
}

}  // namespace

int OsFamilyFromVersion(std::uint32_t platformId, std::uint32_t major, std::uint32_t minor, std::uint32_t build) {
  switch (platformId) {
    // Windows 9x repeats the major and minor version in the high word of the build number, so that
    // word must go before the exact matches. Windows 98 SE reports 0x040A08AE; masked, it is
    // 0x08AE = 2222.
    case VER_PLATFORM_WIN32_WINDOWS: return Windows9xFamily(major, minor, build & 0xFFFFu);
    case VER_PLATFORM_WIN32_NT: return WindowsNtFamily(major, minor);
    default: return OsFamily::Unknown;
  }
}

namespace {

int ReadOsFamilyCode() {
  OSVERSIONINFOEXA info;
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
  auto* shortInfo = reinterpret_cast<OSVERSIONINFOA*>(&info);
  if (!::GetVersionExA(shortInfo)) {
    // A system that knows only the short structure refuses the long size, so the call is repeated
    // with the short one. The four fields read below lie in the part both structures share.
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    if (!::GetVersionExA(shortInfo)) return OsFamily::Unknown;
  }
  const int code = OsFamilyFromVersion(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber);
  Detail::CachedOsFamilyCode().store(code);
  return code;
}

}  // namespace

int GetOsFamilyCode(Vurn::Request::Call* call) {
  if (int code = Detail::CachedOsFamilyCode().load()) return code;
  // An unrecognised release is kept for no longer than the call.
  static const Vurn::Request::Slot kFamily{"family code"};
  return Vurn::Request::Once(call, kFamily, ReadOsFamilyCode);
}

}  // namespace Vurn::System
