#include "options/registry_access.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/handles.h"
#include "platform/registry_view.h"
#include "request/request_context.h"

namespace Vurn::Options {
namespace {

using Vurn::Platform::RegistryKey;

const Request::Slot kOpenedKeys{"registry key opened to query"};
const Request::Slot kValues{"registry string value"};

// root and subKey as one argument of the call's slots.
std::string KeyArgument(HKEY root, const std::string& subKey) {
  return std::to_string(reinterpret_cast<std::uintptr_t>(root)) + '\\' + subKey;
}

// The key opened for querying values: once per call of the library, kept
// until the call ends (also when it does not open); without a call, held by
// holder. Null when it does not open.
HKEY OpenKeyToQuery(Request::Call* call, HKEY root, const std::string& subKey, RegistryKey& holder) {
  const auto open = [root, &subKey] {
    RegistryKey key;
    if (::RegOpenKeyExA(root, subKey.c_str(), 0, KEY_QUERY_VALUE | Vurn::Platform::kRegistryView, key.Receive()) !=
        ERROR_SUCCESS) {
      key.Reset();
    }
    return key;
  };
  if (call == nullptr) {
    holder = open();
    return holder.Get();
  }
  return Request::OpenOnce(*call, kOpenedKeys, KeyArgument(root, subKey), open);
}

std::string ReadValue(Request::Call* call, HKEY root, const std::string& subKey, const std::string& valueName) {
  RegistryKey holder;
  const HKEY key = OpenKeyToQuery(call, root, subKey, holder);
  if (key == nullptr) return std::string();
  return QueryRegistryText(key, valueName, RegistryTextTypes::kAllButBinary);
}

}  // namespace

std::string QueryRegistryText(HKEY key, const std::string& valueName, RegistryTextTypes types) {
  DWORD type = 0;
  DWORD size = 0;
  if (::RegQueryValueExA(key, valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size == 0) {
    return std::string();
  }
  const bool taken = types == RegistryTextTypes::kAllButBinary ? type != REG_BINARY
                                                               : type == REG_SZ || type == REG_EXPAND_SZ;
  if (!taken) return std::string();
  std::vector<char> buffer(size, '\0');
  DWORD read = size;
  if (::RegQueryValueExA(key, valueName.c_str(), nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer.data()), &read) !=
      ERROR_SUCCESS) {
    return std::string();
  }
  // A string value need not end with a NUL: the size bounds it.
  const void* end = std::memchr(buffer.data(), '\0', size);
  return std::string(buffer.data(), end == nullptr ? size : static_cast<const char*>(end) - buffer.data());
}

std::string ReadRegistryString(HKEY root, const std::string& subKey, const std::string& valueName,
                               Request::Call* call) {
  if (call == nullptr) return ReadValue(call, root, subKey, valueName);
  return Request::Once(call, kValues, KeyArgument(root, subKey) + '\0' + valueName,
                       [&] { return ReadValue(call, root, subKey, valueName); });
}

bool WriteRegistryString(HKEY root, const std::string& subKey, const std::string& valueName,
                         const std::string& data, Request::Call* call) {
  // What the call read of the value (or found missing of the key) before is
  // no longer what the registry holds.
  if (call != nullptr) {
    call->Forget(kValues, KeyArgument(root, subKey) + '\0' + valueName);
    call->Forget(kOpenedKeys, KeyArgument(root, subKey));
  }
  RegistryKey key;
  if (::RegCreateKeyExA(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS | Vurn::Platform::kRegistryView, nullptr, key.Receive(),
                        nullptr) != ERROR_SUCCESS) {
    return false;
  }
  return ::RegSetValueExA(key.Get(), valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

std::string MakeCacheKeyPath(const std::string& optionMode) { return "Software\\ZiReveza\\" + optionMode; }

}  // namespace Vurn::Options
