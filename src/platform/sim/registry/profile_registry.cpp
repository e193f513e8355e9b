// The "registry" section of a station profile. Example:
//   "registry": {
//     "HKEY_LOCAL_MACHINE": {
//       "HARDWARE\\DESCRIPTION\\System": {
//         "values": {"SystemBiosVersion": {"type": "REG_MULTI_SZ", "data": ["VBOX   - 1", "Sun"]},
//                    "Identifier": "AT/AT COMPATIBLE",
//                    "Flags": 5}},
//       "Software\\Old": null},
//     "HKEY_CURRENT_USER": {
//       "Software\\Locked": {"writable": false,
//                            "values": {"Raw": {"type": "REG_SZ", "data": "abc", "terminated": false},
//                                       "Blob": {"type": "REG_BINARY", "data": "00 01 02"}}}}}
// A key is created with every key on its path. A plain text is a REG_SZ with
// its NUL, a plain number a REG_DWORD; "dataHex" gives the raw bytes of a
// value of any type. A key or value given as null is removed.
#include <nlohmann/json.hpp>

#include "platform/sim/profile_bytes.h"
#include "platform/sim/profile_numbers.h"
#include "platform/sim/registry/profile_registry.h"
#include "platform/sim/registry/station_registry.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {
namespace {

using Profile::BytesFromHex;
using Profile::OnlyKeys;
using Profile::UnsignedAs;
using nlohmann::json;

struct TypeName {
  const char* name;
  std::uint32_t type;
};
constexpr TypeName kTypes[] = {{"REG_NONE", 0},   {"REG_SZ", 1},    {"REG_EXPAND_SZ", 2},
                               {"REG_BINARY", 3}, {"REG_DWORD", 4}, {"REG_MULTI_SZ", 7}};

std::uint32_t TypeOf(const json& name, const std::string& what) {
  if (!name.is_string()) throw std::runtime_error(what + ": expected a type name such as \"REG_SZ\"");
  for (const TypeName& t : kTypes) {
    if (name.get<std::string>() == t.name) return t.type;
  }
  throw std::runtime_error(what + ": unknown type '" + name.get<std::string>() + "'");
}

RegistryValue LoadTypedValue(const json& j, const std::string& what) {
  OnlyKeys(j, what, {"type", "data", "dataHex", "terminated"});
  if (!j.contains("type")) throw std::runtime_error(what + ": expected a type");
  const std::uint32_t type = TypeOf(j["type"], what + ".type");
  if (j.contains("dataHex")) {
    if (j.contains("data") || j.contains("terminated")) {
      throw std::runtime_error(what + ": dataHex stands alone");
    }
    RegistryValue value = RegistryValue::Binary(BytesFromHex(j["dataHex"], what + ".dataHex"));
    value.type = type;
    return value;
  }
  if (!j.contains("data")) throw std::runtime_error(what + ": expected data or dataHex");
  const json& data = j["data"];
  if (j.contains("terminated") && type != 1 && type != 2) {
    throw std::runtime_error(what + ": terminated applies to REG_SZ and REG_EXPAND_SZ only");
  }
  switch (type) {
    case 1:
    case 2:
      if (!data.is_string()) throw std::runtime_error(what + ".data: expected a text");
      return RegistryValue::Text(data.get<std::string>(), j.value("terminated", true), type);
    case 7:
      if (!data.is_array()) throw std::runtime_error(what + ".data: expected an array of texts");
      return RegistryValue::MultiText(data.get<std::vector<std::string>>());
    case 3:
      return RegistryValue::Binary(BytesFromHex(data, what + ".data"));
    case 4:
      return RegistryValue::Dword(UnsignedAs<std::uint32_t>(data, what + ".data"));
    default:
      throw std::runtime_error(what + ": give a value of this type as dataHex");
  }
}

RegistryValue LoadValue(const json& j, const std::string& what) {
  if (j.is_string()) return RegistryValue::Text(j.get<std::string>());
  if (j.is_number()) return RegistryValue::Dword(UnsignedAs<std::uint32_t>(j, what));
  return LoadTypedValue(j, what);
}

void LoadKey(const json& j, RegistryKeyData& key, const std::string& what) {
  OnlyKeys(j, what, {"values", "writable", "volatile"});
  if (j.contains("writable")) key.writable = j["writable"].get<bool>();
  if (j.contains("volatile")) key.isVolatile = j["volatile"].get<bool>();
  if (!j.contains("values")) return;
  const json& values = j["values"];
  if (!values.is_object()) throw std::runtime_error(what + ".values: expected an object");
  for (auto it = values.begin(); it != values.end(); ++it) {
    if (it.value().is_null()) {
      key.Remove(it.key());
    } else {
      key.Set(it.key(), LoadValue(it.value(), what + ".values." + it.key()));
    }
  }
}

void LoadHive(const json& j, Station& station, Hive hive, const std::string& what) {
  if (!j.is_object()) throw std::runtime_error(what + ": expected an object of keys");
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.value().is_null()) {
      station.registry.RemoveKey(hive, it.key());
    } else {
      LoadKey(it.value(), station.registry.Key(hive, it.key()), what + "." + it.key());
    }
  }
}

}  // namespace

void LoadRegistryProfileSection(const json& j, Station& station) {
  OnlyKeys(j, "registry", {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"});
  if (j.contains("HKEY_LOCAL_MACHINE")) {
    LoadHive(j["HKEY_LOCAL_MACHINE"], station, Hive::LocalMachine, "registry.HKEY_LOCAL_MACHINE");
  }
  if (j.contains("HKEY_CURRENT_USER")) {
    LoadHive(j["HKEY_CURRENT_USER"], station, Hive::CurrentUser, "registry.HKEY_CURRENT_USER");
  }
}

// What a desktop's registry holds of what the library reads: the firmware's
// version strings and the shell's common application-data folder.
void FillDefaultRegistry(Station& station) {
  RegistryState& r = station.registry;
  r.SetValue(Hive::LocalMachine, "HARDWARE\\DESCRIPTION\\System", "SystemBiosVersion",
             RegistryValue::MultiText({"NWS    - 1072009", "A14", "American Megatrends - 4028E"}));
  r.SetValue(Hive::LocalMachine, "HARDWARE\\DESCRIPTION\\System", "VideoBiosVersion",
             RegistryValue::MultiText({"Version 80.04.27.00.01", "NVidia"}));
  r.SetValue(Hive::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
             "Common AppData", RegistryValue::Text("C:\\ProgramData"));
  r.Key(Hive::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion");
}

}  // namespace Vurn::Platform::Sim
