// The station's registry: the machine and current-user hives, each a set of
// keys holding typed values. Key paths and value names compare without
// regard to ASCII case, as Windows compares them; data is kept byte for byte.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Vurn::Platform::Sim {

enum class Hive { LocalMachine, CurrentUser };

struct RegistryValue {
  std::uint32_t type = 1;  // REG_SZ
  std::vector<std::uint8_t> data;

  // REG_SZ or REG_EXPAND_SZ text, stored with its terminating NUL unless
  // terminated is false (programs may write either form).
  static RegistryValue Text(const std::string& text, bool terminated = true, std::uint32_t type = 1);
  // REG_MULTI_SZ: every string with its NUL, then the closing NUL.
  static RegistryValue MultiText(const std::vector<std::string>& texts);
  static RegistryValue Binary(std::vector<std::uint8_t> bytes);
  static RegistryValue Dword(std::uint32_t value);  // little-endian, as on x86

  bool operator==(const RegistryValue& other) const { return type == other.type && data == other.data; }
};

struct RegistryKeyData {
  // By the name as first written; looked up without regard to case.
  std::map<std::string, RegistryValue> values;
  // An unwritable key refuses a handle with any right to change it, and the
  // creation of keys beneath it (a key whose access list grants only reading).
  bool writable = true;
  bool isVolatile = false;

  // The value of that name in any case, or null.
  RegistryValue* Find(const std::string& name);
  const RegistryValue* Find(const std::string& name) const;
  // Writes the value, keeping the spelling of a name already present.
  void Set(const std::string& name, RegistryValue value);
  bool Remove(const std::string& name);
};

struct RegistryState {
  // The hive's keys by lower-case path without a trailing backslash; the
  // hive's root is the key "" and always exists.
  std::map<std::string, RegistryKeyData> localMachine;
  std::map<std::string, RegistryKeyData> currentUser;

  std::map<std::string, RegistryKeyData>& Keys(Hive hive) {
    return hive == Hive::LocalMachine ? localMachine : currentUser;
  }
  const std::map<std::string, RegistryKeyData>& Keys(Hive hive) const {
    return hive == Hive::LocalMachine ? localMachine : currentUser;
  }

  // The key, created with every missing key on its path.
  RegistryKeyData& Key(Hive hive, const std::string& path);
  RegistryKeyData* FindKey(Hive hive, const std::string& path);
  const RegistryKeyData* FindKey(Hive hive, const std::string& path) const;
  const RegistryValue* FindValue(Hive hive, const std::string& path, const std::string& name) const;
  void SetValue(Hive hive, const std::string& path, const std::string& name, RegistryValue value);
  // Removes the key and every key beneath it; the root stays.
  void RemoveKey(Hive hive, const std::string& path);

  // "Software\\Vurn\\" -> "software\\vurn"
  static std::string KeyPath(const std::string& path);

  // Defined with the registry area's registrations, so that every station
  // links them.
  RegistryState();
};

}  // namespace Vurn::Platform::Sim
