/*
 * Formats the running system's version as eight numbers parted by dots. It asks with the long
 * structure first and, when that is refused, with the short one, filling the places the short one
 * lacks so that both answers have the same shape.
 */
#include "system/os/os_version_text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/win32.h"

namespace Vurn::System {

std::string GetOsVersionText() {
  OSVERSIONINFOEXA info;
  std::memset(&info, 0, sizeof info);
  // The longest text fits: four 32-bit numbers of up to 11 characters, 5 + 5 + 3 + 5 for the
  // smaller fields, 7 dots and the NUL make 70.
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

}  // namespace Vurn::System
