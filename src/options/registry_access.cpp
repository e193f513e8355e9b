#include "options/registry_access.h"

#include <cstring>
#include <vector>

#include "platform/handles.h"
#include "platform/registry_view.h"

namespace Vurn {

using QV::Platform::RegistryKey;

std::string ReadRegistryString(HKEY root, const std::string& subKey, const std::string& valueName) {
  RegistryKey key;
  if (::RegOpenKeyExA(root, subKey.c_str(), 0, KEY_QUERY_VALUE | QV::Platform::kRegistryView, key.Receive()) !=
      ERROR_SUCCESS) {
    return std::string();
  }
  DWORD type = 0;
  DWORD size = 0;
  if (::RegQueryValueExA(key.Get(), valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      size == 0 || type == REG_BINARY) {
    return std::string();
  }
  std::vector<char> buffer(size, '\0');
  DWORD read = size;
  if (::RegQueryValueExA(key.Get(), valueName.c_str(), nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer.data()),
                         &read) != ERROR_SUCCESS) {
    return std::string();
  }
  // A string value need not end with a NUL: the size bounds it.
  const void* end = std::memchr(buffer.data(), '\0', size);
  return std::string(buffer.data(), end == nullptr ? size : static_cast<const char*>(end) - buffer.data());
}

bool WriteRegistryString(HKEY root, const std::string& subKey, const std::string& valueName,
                         const std::string& data) {
  RegistryKey key;
  if (::RegCreateKeyExA(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS | QV::Platform::kRegistryView, nullptr, key.Receive(),
                        nullptr) != ERROR_SUCCESS) {
    return false;
  }
  return ::RegSetValueExA(key.Get(), valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

std::string MakeCacheKeyPath(const std::string& subKeyName) { return "Software\\ZiReveza\\" + subKeyName; }

}  // namespace Vurn
