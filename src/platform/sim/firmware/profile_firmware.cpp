// The "firmware" section of a station profile. Example:
//   "firmware": {"majorVersion": 2, "minorVersion": 5,
//                "system": {"manufacturer": "Acme", "product": "Box 1",
//                           "uuid": "5D2C4A1E-8B3F-4E07-9C61-2A7D4F0E8B13"},
//                "baseboard": {"product": "MB-1"},
//                "physicalMemoryAdminOnly": false,
//                "memoryPatches": {"0xF0000": "5F534D5F"}}
// "system", "baseboard" and "bios" rebuild the table from the default texts
// with the fields given (the
// UUID text is stored in the byte order of the announced version);
// "tableHex" replaces the table with raw bytes; "rawFirmwareTableHex"
// replaces what GetSystemFirmwareTable returns.
#include "platform/sim/firmware/profile_firmware.h"

#include <nlohmann/json.hpp>

#include "platform/sim/firmware/smbios_table_builder.h"
#include "platform/sim/firmware/station_firmware.h"
#include "platform/sim/profile_bytes.h"
#include "platform/sim/profile_numbers.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {
namespace {

using Profile::BytesFromHex;
using Profile::OnlyKeys;
using Profile::UnsignedAs;
using nlohmann::json;

// Turns the parsed JSON section into one station's firmware state, touching a setting only when
// its key is present, so absent keys keep what the station already had. The descriptive texts work
// differently: they fill a description that starts from the defaults, and the table built from it
// replaces the old one whole. The version numbers must be read before that step, because the
// stored byte order of the UUID depends on them, and the raw table bytes are read after it so that
// they win. A text or flag of the wrong JSON type ends the load with an exception.
void Text(const json& j, const char* key, std::string& field) {
  if (j.contains(key)) field = j[key].get<std::string>();
}

// Returns true when one of the three groups is present, even an empty one such as "system": {},
// and the caller rebuilds the table on that alone. On false the present table stays.
bool LoadDescription(const json& j, SmbiosDescription& d, std::uint16_t version) {
  bool changed = false;
  if (j.contains("bios")) {
    const json& b = j["bios"];
    OnlyKeys(b, "firmware.bios", {"vendor", "version", "date"});
    Text(b, "vendor", d.biosVendor), Text(b, "version", d.biosVersion), Text(b, "date", d.biosDate);
    changed = true;
  }
  if (j.contains("system")) {
    const json& s = j["system"];
    OnlyKeys(s, "firmware.system", {"manufacturer", "product", "version", "serial", "uuid", "uuidHex", "sku", "family"});
    Text(s, "manufacturer", d.manufacturer), Text(s, "product", d.product), Text(s, "version", d.version);
    Text(s, "serial", d.serial), Text(s, "sku", d.sku), Text(s, "family", d.family);
    if (s.contains("uuid") && !UuidBytesFromText(s["uuid"].get<std::string>(), version, d.uuid)) {
      throw std::runtime_error("firmware.system.uuid: expected XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX");
    }
    // Read after "uuid", so it wins when both are given. The bytes are taken as already in stored
    // order and are not rearranged for the version.
    if (s.contains("uuidHex")) {
      const std::vector<std::uint8_t> bytes = BytesFromHex(s["uuidHex"], "firmware.system.uuidHex");
      // Must come before the copy: d.uuid has room for exactly 16 bytes.
      if (bytes.size() != 16) throw std::runtime_error("firmware.system.uuidHex: expected 16 bytes");
      std::copy(bytes.begin(), bytes.end(), d.uuid.begin());
    }
    changed = true;
  }
  if (j.contains("baseboard")) {
    const json& b = j["baseboard"];
    OnlyKeys(b, "firmware.baseboard", {"manufacturer", "product", "version", "serial"});
    Text(b, "manufacturer", d.boardManufacturer), Text(b, "product", d.boardProduct);
    Text(b, "version", d.boardVersion), Text(b, "serial", d.boardSerial);
    changed = true;
  }
  return changed;
}

}  // namespace

// Settings reach the station one by one as they are read, so an exception part way leaves the
// earlier ones changed.
void LoadFirmwareSection(const json& j, Station& station) {
  FirmwareState& f = station.firmware;
  // This list and the reads below name the same keys; a new setting belongs in both.
  OnlyKeys(j, "firmware",
           {"majorVersion", "minorVersion", "dmiRevision", "structureCount", "bios", "system", "baseboard",
            "tableHex", "rawFirmwareTableHex", "sizeQueryShortfall", "writeEntryPoint", "entryPointAddress",
            "tableAddress", "memoryPatches", "physicalMemorySize", "physicalMemoryAdminOnly",
            "physicalMemoryDenied", "objectNamesCaseSensitive"});
  if (j.contains("majorVersion")) f.majorVersion = UnsignedAs<std::uint8_t>(j["majorVersion"], "firmware.majorVersion");
  if (j.contains("minorVersion")) f.minorVersion = UnsignedAs<std::uint8_t>(j["minorVersion"], "firmware.minorVersion");
  if (j.contains("dmiRevision")) f.dmiRevision = UnsignedAs<std::uint8_t>(j["dmiRevision"], "firmware.dmiRevision");
  if (j.contains("structureCount")) {
    // An explicit null goes back to counting the structures whenever physical memory is read,
    // while a number is announced as given, even if the table disagrees.
    if (j["structureCount"].is_null()) {
      f.structureCount.reset();
    } else {
      f.structureCount = UnsignedAs<std::uint16_t>(j["structureCount"], "firmware.structureCount");
    }
  }
  // Starts from the default texts and not from the station's current table, so a field left out of
  // the profile returns to its default.
  SmbiosDescription description;
  // Major in the high byte, minor in the low: 2.5 gives 0x0205, which is below the 0x0206 where
  // the UUID order changes.
  const std::uint16_t version = static_cast<std::uint16_t>(f.majorVersion << 8 | f.minorVersion);
  if (LoadDescription(j, description, version)) f.smbiosTable = BuildSmbiosTable(MakeSmbiosStructures(description));
  if (j.contains("tableHex")) f.smbiosTable = BytesFromHex(j["tableHex"], "firmware.tableHex");
  if (j.contains("rawFirmwareTableHex")) {
    // Null restores the answer built from the version fields and the table. That differs from a
    // present but empty vector, which makes GetSystemFirmwareTable report that nothing was found.
    if (j["rawFirmwareTableHex"].is_null()) {
      f.rawFirmwareTable.reset();
    } else {
      f.rawFirmwareTable = BytesFromHex(j["rawFirmwareTableHex"], "firmware.rawFirmwareTableHex");
    }
  }
  if (j.contains("sizeQueryShortfall")) {
    f.sizeQueryShortfall = UnsignedAs<std::uint32_t>(j["sizeQueryShortfall"], "firmware.sizeQueryShortfall");
  }
  if (j.contains("writeEntryPoint")) f.writeEntryPoint = j["writeEntryPoint"].get<bool>();
  if (j.contains("entryPointAddress")) {
    f.entryPointAddress = UnsignedAs<std::uint32_t>(j["entryPointAddress"], "firmware.entryPointAddress");
  }
  if (j.contains("tableAddress")) f.tableAddress = UnsignedAs<std::uint32_t>(j["tableAddress"], "firmware.tableAddress");
  if (j.contains("memoryPatches")) {
    const json& patches = j["memoryPatches"];
    if (!patches.is_object()) throw std::runtime_error("firmware.memoryPatches: expected an object");
    // A new set of patches replaces the old one; the two are not merged.
    f.memoryPatches.clear();
    for (auto it = patches.begin(); it != patches.end(); ++it) {
      const std::string what = "firmware.memoryPatches." + it.key();
      // JSON keys are strings, so the key is wrapped in a json value for UnsignedAs to convert.
      // Keys that yield the same address share one map entry, and the one visited last keeps it.
      f.memoryPatches[UnsignedAs<std::uint64_t>(json(it.key()), what)] = BytesFromHex(it.value(), what);
    }
  }
  if (j.contains("physicalMemorySize")) {
    f.physicalMemorySize = UnsignedAs<std::uint64_t>(j["physicalMemorySize"], "firmware.physicalMemorySize");
  }
  if (j.contains("physicalMemoryAdminOnly")) f.physicalMemoryAdminOnly = j["physicalMemoryAdminOnly"].get<bool>();
  if (j.contains("physicalMemoryDenied")) f.physicalMemoryDenied = j["physicalMemoryDenied"].get<bool>();
  if (j.contains("objectNamesCaseSensitive")) f.objectNamesCaseSensitive = j["objectNamesCaseSensitive"].get<bool>();
}

}  // namespace Vurn::Platform::Sim
