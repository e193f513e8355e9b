// The registry functions over the station's two hives.
#include <cstring>
#include <mutex>
#include <string>

#include "platform/sim/registry/api_registry.h"
#include "platform/sim/registry/station_registry.h"
#include "platform/sim/sim_object.h"
#include "platform/sim/station.h"

using namespace Vurn::Platform::Sim;

namespace {

// A handle whose key has been deleted since it was opened.
constexpr LSTATUS kErrorKeyDeleted = 1018;

// Rights that change a key: its values, its sub-keys, its access list or
// the key itself (DELETE, WRITE_DAC, WRITE_OWNER).
constexpr REGSAM kChangeRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | 0x00010000u |
                                 0x00040000u | 0x00080000u;

// An open key: which key of which hive, with the rights it was opened with.
class SimRegistryKey : public SimObject {
 public:
  bool IsKernelHandle() const override { return false; }
  SimRegistryKey(Hive hive, std::string path, REGSAM access)
      : hive(hive), path(std::move(path)), access(access) {}
  Hive hive;
  std::string path;
  REGSAM access;
};

struct OpenKey {
  Hive hive;
  std::string path;
  REGSAM access;
};

// The key behind a handle; the predefined roots carry every right.
bool Resolve(HKEY key, OpenKey* out) {
  if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER) {
    *out = OpenKey{key == HKEY_LOCAL_MACHINE ? Hive::LocalMachine : Hive::CurrentUser, std::string(), KEY_ALL_ACCESS};
    return true;
  }
  SimRegistryKey* open = HandleAs<SimRegistryKey>(key);
  if (open == nullptr) return false;
  *out = OpenKey{open->hive, open->path, open->access};
  return true;
}

std::string SubKeyPath(const std::string& base, const char* subKey) {
  const std::string sub = RegistryState::KeyPath(subKey == nullptr ? "" : subKey);
  if (base.empty()) return sub;
  if (sub.empty()) return base;
  return base + "\\" + sub;
}

// A key as the call counter names it: its hive and its path.
std::string NamedKey(Hive hive, const std::string& path) {
  return (hive == Hive::LocalMachine ? "hklm\\" : "hkcu\\") + path;
}

LSTATUS HandOut(Hive hive, const std::string& path, REGSAM desired, PHKEY result) {
  *result = reinterpret_cast<HKEY>(static_cast<SimObject*>(new SimRegistryKey(hive, path, desired)));
  return ERROR_SUCCESS;
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Checks the rights a handle needs on a key that must still exist.
LSTATUS Usable(const OpenKey& open, REGSAM needed, RegistryKeyData** data) {
  if ((open.access & needed) != needed) return ERROR_ACCESS_DENIED;
  *data = CurrentStation().registry.FindKey(open.hive, open.path);
  return *data == nullptr ? kErrorKeyDeleted : ERROR_SUCCESS;
}

}  // namespace

LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM desired, PHKEY result) {
  const SimCall call("RegOpenKeyExA");
  Station& station = call.station();
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  OpenKey base;
  if (!Resolve(key, &base)) return ERROR_INVALID_HANDLE;
  // No sub-key under a predefined key: the predefined key itself, as Windows
  // hands it back.
  if ((subKey == nullptr || *subKey == '\0') && (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER)) {
    *result = key;
    return ERROR_SUCCESS;
  }
  const std::string path = SubKeyPath(base.path, subKey);
  station.calls.AddOpen("RegOpenKeyExA", NamedKey(base.hive, path));
  const RegistryKeyData* data = station.registry.FindKey(base.hive, path);
  if (data == nullptr) return ERROR_FILE_NOT_FOUND;
  if (!data->writable && (desired & kChangeRights) != 0) return ERROR_ACCESS_DENIED;
  return HandOut(base.hive, path, desired, result);
}

LSTATUS WINAPI RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD options, REGSAM desired,
                               const LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) {
  const SimCall call("RegCreateKeyExA");
  Station& station = call.station();
  if (result == nullptr || subKey == nullptr) return ERROR_INVALID_PARAMETER;
  if ((options & ~(REG_OPTION_NON_VOLATILE | REG_OPTION_VOLATILE)) != 0) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  OpenKey base;
  if (!Resolve(key, &base)) return ERROR_INVALID_HANDLE;
  RegistryState& registry = station.registry;
  if (registry.FindKey(base.hive, base.path) == nullptr) return kErrorKeyDeleted;
  const std::string path = SubKeyPath(base.path, subKey);
  station.calls.AddOpen("RegCreateKeyExA", NamedKey(base.hive, path));
  if (RegistryKeyData* existing = registry.FindKey(base.hive, path)) {
    if (!existing->writable && (desired & kChangeRights) != 0) return ERROR_ACCESS_DENIED;
    if (disposition != nullptr) *disposition = REG_OPENED_EXISTING_KEY;
    return HandOut(base.hive, path, desired, result);
  }
  // Every missing key on the way is created beneath the nearest existing one,
  // which must allow that; the handle's own key must have been opened so.
  std::string ancestor = path;
  while (registry.FindKey(base.hive, ancestor) == nullptr) {
    const std::size_t slash = ancestor.rfind('\\');
    ancestor = slash == std::string::npos ? std::string() : ancestor.substr(0, slash);
  }
  if (ancestor == base.path && (base.access & KEY_CREATE_SUB_KEY) == 0) return ERROR_ACCESS_DENIED;
  if (!registry.FindKey(base.hive, ancestor)->writable) return ERROR_ACCESS_DENIED;
  registry.Key(base.hive, path).isVolatile = (options & REG_OPTION_VOLATILE) != 0;
  if (disposition != nullptr) *disposition = REG_CREATED_NEW_KEY;
  return HandOut(base.hive, path, desired, result);
}

LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                LPDWORD dataSize) {
  const SimCall call("RegQueryValueExA");
  if (reserved != nullptr || (data != nullptr && dataSize == nullptr)) return ERROR_INVALID_PARAMETER;
  OpenKey open;
  if (!Resolve(key, &open)) return ERROR_INVALID_HANDLE;
  RegistryKeyData* keyData = nullptr;
  if (LSTATUS status = Usable(open, KEY_QUERY_VALUE, &keyData)) return status;
  const RegistryValue* value = keyData->Find(valueName == nullptr ? "" : valueName);
  if (value == nullptr) return ERROR_FILE_NOT_FOUND;
  if (type != nullptr) *type = value->type;
  const DWORD size = static_cast<DWORD>(value->data.size());
  if (data == nullptr) {
    if (dataSize != nullptr) *dataSize = size;
    return ERROR_SUCCESS;
  }
  if (*dataSize < size) {
    *dataSize = size;
    return ERROR_MORE_DATA;
  }
  if (size != 0) std::memcpy(data, value->data.data(), size);
  // A string stored without its NUL gets one when the buffer has room for
  // it; the size reported still leaves it out.
  if (IsStringType(value->type) && size != 0 && size < *dataSize && data[size - 1] != 0) data[size] = 0;
  *dataSize = size;
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
  const SimCall call("RegSetValueExA");
  OpenKey open;
  if (!Resolve(key, &open)) return ERROR_INVALID_HANDLE;
  RegistryKeyData* keyData = nullptr;
  if (LSTATUS status = Usable(open, KEY_SET_VALUE, &keyData)) return status;
  if (data == nullptr && dataSize != 0) return ERROR_NOACCESS;
  // A string whose count leaves out the NUL that follows it is stored with
  // that NUL, as Windows does for callers that pass strlen.
  if (IsStringType(type) && dataSize != 0 && data[dataSize - 1] != 0 && data[dataSize] == 0) ++dataSize;
  RegistryValue value;
  value.type = type;
  if (dataSize != 0) value.data.assign(data, data + dataSize);
  keyData->Set(valueName == nullptr ? "" : valueName, std::move(value));
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegDeleteValueA(HKEY key, LPCSTR valueName) {
  const SimCall call("RegDeleteValueA");
  OpenKey open;
  if (!Resolve(key, &open)) return ERROR_INVALID_HANDLE;
  RegistryKeyData* keyData = nullptr;
  if (LSTATUS status = Usable(open, KEY_SET_VALUE, &keyData)) return status;
  return keyData->Remove(valueName == nullptr ? "" : valueName) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LSTATUS WINAPI RegCloseKey(HKEY key) {
  CountCall("RegCloseKey");
  if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER) return ERROR_SUCCESS;
  SimObject* object = HandleAs<SimRegistryKey>(key);
  if (object == nullptr) return ERROR_INVALID_HANDLE;
  DestroyObject(object);
  return ERROR_SUCCESS;
}
