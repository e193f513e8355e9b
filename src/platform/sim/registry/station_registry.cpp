/*
 * Holds the simulated registry as two flat maps, one per hive, from normalised path to key data,
 * so keys are related only by the prefixes of their paths. Callers reach a key through KeyPath and
 * then a value through a scan that ignores case. SetValue creates what is missing on the way,
 * while FindKey and FindValue answer null. The two static registrations hand over the default keys
 * and the reader of the "registry" profile section.
 */
#include "platform/sim/registry/station_registry.h"

#include "platform/sim/registry/profile_registry.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {
namespace {

const DefaultFillerRegistration registryFiller(FillDefaultRegistry);
const ProfileSectionRegistration registrySection("registry", LoadRegistryProfileSection);

// The return type follows the constness of the map, so one body serves both Find overloads. The
// map is ordered by names as written, so its own find would miss "PATH" when "Path" is stored;
// hence the scan.
template <typename Values>
auto FindIn(Values& values, const std::string& name) -> decltype(&values.begin()->second) {
  const std::string wanted = Lower(name);
  for (auto& kv : values) {
    if (Lower(kv.first) == wanted) return &kv.second;
  }
  return nullptr;
}

}  // namespace

RegistryValue RegistryValue::Text(const std::string& text, bool terminated, std::uint32_t type) {
  RegistryValue value;
  value.type = type;
  value.data.assign(text.begin(), text.end());
  if (terminated) value.data.push_back(0);
  return value;
}

// The strings "a" and "b" become the bytes a, 0, b, 0, 0; an empty list becomes a single NUL.
RegistryValue RegistryValue::MultiText(const std::vector<std::string>& texts) {
  RegistryValue value;
  value.type = 7;  // REG_MULTI_SZ
  for (const std::string& text : texts) {
    value.data.insert(value.data.end(), text.begin(), text.end());
    value.data.push_back(0);
  }
  value.data.push_back(0);
  return value;
}

RegistryValue RegistryValue::Binary(std::vector<std::uint8_t> bytes) {
  RegistryValue value;
  value.type = 3;  // REG_BINARY
  value.data = std::move(bytes);
  return value;
}

RegistryValue RegistryValue::Dword(std::uint32_t number) {
  RegistryValue value;
  value.type = 4;  // REG_DWORD
  // Shifting puts the low byte first whatever the host's byte order: 0x12345678 is stored as 78 56
  // 34 12.
  for (int i = 0; i < 4; ++i) value.data.push_back(static_cast<std::uint8_t>(number >> (8 * i)));
  return value;
}

RegistryValue* RegistryKeyData::Find(const std::string& name) { return FindIn(values, name); }

const RegistryValue* RegistryKeyData::Find(const std::string& name) const { return FindIn(values, name); }

void RegistryKeyData::Set(const std::string& name, RegistryValue value) {
  if (RegistryValue* existing = Find(name)) {
    *existing = std::move(value);
  } else {
    // Reached only when no spelling of the name is present, so Set never adds a second name that
    // differs only in case.
    values[name] = std::move(value);
  }
}

bool RegistryKeyData::Remove(const std::string& name) {
  const std::string wanted = Lower(name);
  for (auto it = values.begin(); it != values.end(); ++it) {
    if (Lower(it->first) == wanted) {
      values.erase(it);
      return true;
    }
  }
  return false;
}

// RegCreateKeyExA climbs towards "" until it finds an existing key, so its loop relies on both
// roots being here.
RegistryState::RegistryState() {
  localMachine[""];
  currentUser[""];
}

std::string RegistryState::KeyPath(const std::string& path) {
  std::string key = Lower(path);
  if (!key.empty() && key.back() == '\\') key.pop_back();
  return key;
}

RegistryKeyData& RegistryState::Key(Hive hive, const std::string& path) {
  auto& keys = Keys(hive);
  const std::string key = KeyPath(path);
  // For "software\vurn\app" the loop makes "software" and "software\vurn", and the return makes
  // the full key. Indexing only inserts what is absent, so existing ancestors keep their values
  // and flags.
  for (std::size_t slash = key.find('\\'); slash != std::string::npos; slash = key.find('\\', slash + 1)) {
    keys[key.substr(0, slash)];
  }
  return keys[key];
}

// The pointer stays valid while other keys come and go, because map nodes do not move; removing
// this key ends it.
RegistryKeyData* RegistryState::FindKey(Hive hive, const std::string& path) {
  auto& keys = Keys(hive);
  auto it = keys.find(KeyPath(path));
  return it == keys.end() ? nullptr : &it->second;
}

const RegistryKeyData* RegistryState::FindKey(Hive hive, const std::string& path) const {
  const auto& keys = Keys(hive);
  auto it = keys.find(KeyPath(path));
  return it == keys.end() ? nullptr : &it->second;
}

const RegistryValue* RegistryState::FindValue(Hive hive, const std::string& path, const std::string& name) const {
  const RegistryKeyData* key = FindKey(hive, path);
  return key == nullptr ? nullptr : key->Find(name);
}

void RegistryState::SetValue(Hive hive, const std::string& path, const std::string& name, RegistryValue value) {
  Key(hive, path).Set(name, std::move(value));
}

void RegistryState::RemoveKey(Hive hive, const std::string& path) {
  auto& keys = Keys(hive);
  const std::string key = KeyPath(path);
  if (key.empty()) return;
  // The added backslash spares siblings: removing "software\vurn" takes "software\vurn\app" but
  // leaves "software\vurnold".
  const std::string below = key + "\\";
  for (auto it = keys.begin(); it != keys.end();) {
    if (it->first == key || it->first.compare(0, below.size(), below) == 0) {
      it = keys.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace Vurn::Platform::Sim
