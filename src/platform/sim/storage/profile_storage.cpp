// The "storage" section of a station profile.
// Example:
//   "storage": {
//     "drives": {"0": {"adminOnly": true, "ideDeviceMap": 1,
//                      "identity": {"serial": "  WD-WCC6Y1234567", "revision": "01.01A01",
//                                   "model": "WDC WD10EZEX-08WN4A0"}}},
//     "scsiPorts": {"0": {"answersMiniport": false}}}
// A drive or port given as null is removed; one not yet present starts from
// the defaults with no IDENTIFY data. "identifyHex" gives a raw 512-byte block.
#include "platform/sim/storage/profile_storage.h"

#include <nlohmann/json.hpp>

#include "platform/sim/profile_bytes.h"
#include "platform/sim/profile_numbers.h"
#include "platform/sim/station.h"
#include "platform/sim/storage/identify_block.h"
#include "platform/sim/storage/station_storage.h"

namespace Vurn::Platform::Sim {
namespace {

using Profile::BytesFromHex;
using Profile::OnlyKeys;
using Profile::UnsignedAs;
using nlohmann::json;

// When both forms are given, identifyHex wins and identity is not read.
std::vector<std::uint8_t> LoadIdentify(const json& j, const std::string& what) {
  if (j.contains("identifyHex")) {
    std::vector<std::uint8_t> block = BytesFromHex(j["identifyHex"], what + ".identifyHex");
    // A raw block is stored as given: unlike MakeIdentifyBlock, this path works out no signature
    // or checksum.
    if (block.size() != 512) throw std::runtime_error(what + ".identifyHex: expected 512 bytes");
    return block;
  }
  if (!j.contains("identity")) throw std::runtime_error(what + ": expected identity or identifyHex");
  const json& identity = j["identity"];
  OnlyKeys(identity, what + ".identity", {"serial", "revision", "model"});
  // A missing field becomes empty text, which the block holds as blanks. Longer text is cut to the
  // field: 20 characters for the serial, 8 for the revision, 40 for the model.
  return MakeIdentifyBlock(identity.value("serial", ""), identity.value("revision", ""), identity.value("model", ""));
}

// JSON object keys are strings, so the key is wrapped as a JSON value to go through the same
// conversion as the numeric fields, read as a std::uint8_t.
int Number(const std::string& key, const std::string& what) {
  return static_cast<int>(UnsignedAs<std::uint8_t>(json(key), what));
}

// Changes only the fields that are named, so a drive already on the station keeps the rest. Keys
// are checked first, before any field is touched.
void LoadDrive(const json& j, DriveState& d, const std::string& what) {
  OnlyKeys(j, what,
           {"adminOnly", "answersVersion", "version", "revision", "ideDeviceMap", "capabilities", "answersIdentify",
            "minimumInputLength", "requiresBufferSize", "identity", "identifyHex", "packetIdentity",
            "packetIdentifyHex"});
  // get<bool> does not convert: 1 or "true" throws a JSON exception.
  if (j.contains("adminOnly")) d.adminOnly = j["adminOnly"].get<bool>();
  if (j.contains("answersVersion")) d.answersVersion = j["answersVersion"].get<bool>();
  if (j.contains("version")) d.version = UnsignedAs<std::uint8_t>(j["version"], what + ".version");
  if (j.contains("revision")) d.revision = UnsignedAs<std::uint8_t>(j["revision"], what + ".revision");
  if (j.contains("ideDeviceMap")) d.ideDeviceMap = UnsignedAs<std::uint8_t>(j["ideDeviceMap"], what + ".ideDeviceMap");
  if (j.contains("capabilities")) {
    d.capabilities = UnsignedAs<std::uint32_t>(j["capabilities"], what + ".capabilities");
  }
  if (j.contains("answersIdentify")) d.answersIdentify = j["answersIdentify"].get<bool>();
  if (j.contains("minimumInputLength")) {
    d.minimumInputLength = UnsignedAs<std::uint32_t>(j["minimumInputLength"], what + ".minimumInputLength");
  }
  if (j.contains("requiresBufferSize")) d.requiresBufferSize = j["requiresBufferSize"].get<bool>();
  // The block is replaced whole, not merged: an identity naming only a model leaves the serial
  // blank, even if the drive had one before.
  if (j.contains("identity") || j.contains("identifyHex")) d.identify = LoadIdentify(j, what);
  if (j.contains("packetIdentity") || j.contains("packetIdentifyHex")) {
    // Renames the packet fields to the names LoadIdentify reads. Its errors then carry a path such
    // as "storage.drives.0.packet.identifyHex".
    json packet = json::object();
    if (j.contains("packetIdentity")) packet["identity"] = j["packetIdentity"];
    if (j.contains("packetIdentifyHex")) packet["identifyHex"] = j["packetIdentifyHex"];
    d.identifyPacket = LoadIdentify(packet, what + ".packet");
  }
}

void LoadPort(const json& j, ScsiPortState& p, const std::string& what) {
  OnlyKeys(j, what, {"adminOnly", "answersMiniport", "targets"});
  if (j.contains("adminOnly")) p.adminOnly = j["adminOnly"].get<bool>();
  if (j.contains("answersMiniport")) p.answersMiniport = j["answersMiniport"].get<bool>();
  if (j.contains("targets")) {
    const json& targets = j["targets"];
    // Iterating a null would silently do nothing and an array has no keys, so both are refused
    // here with the path in the message.
    if (!targets.is_object()) throw std::runtime_error(what + ".targets: expected an object");
    for (auto it = targets.begin(); it != targets.end(); ++it) {
      const std::string where = what + ".targets." + it.key();
      const int number = Number(it.key(), where);
      if (it.value().is_null()) {
        // Erasing a target that is not there does nothing, so null is accepted for any valid
        // number.
        p.identify.erase(number);
        continue;
      }
      // LoadIdentify checks only the keys inside identity, so the target's own keys are checked
      // here, as LoadDrive does for a drive.
      OnlyKeys(it.value(), where, {"identity", "identifyHex"});
      p.identify[number] = LoadIdentify(it.value(), where);
    }
  }
}

// Shared by drives and ports: State follows from the map, and load is the matching LoadDrive or
// LoadPort.
template <typename State, typename Loader>
void LoadNumbered(const json& j, std::map<int, State>& devices, const std::string& what, Loader load) {
  if (!j.is_object()) throw std::runtime_error(what + ": expected an object");
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string where = what + "." + it.key();
    const int number = Number(it.key(), where);
    if (it.value().is_null()) {
      devices.erase(number);
      continue;
    }
    // operator[] returns the existing entry or creates one with default values, so "2": {} is
    // enough to add device 2.
    load(it.value(), devices[number], where);
  }
}

}  // namespace

// Merges by number, where the network section replaces whole lists: naming drive 1 leaves drive 0
// as it was, and removing a device takes an explicit null.
void LoadStorageSection(const json& j, Station& station) {
  OnlyKeys(j, "storage", {"drives", "scsiPorts"});
  if (j.contains("drives")) LoadNumbered(j["drives"], station.storage.drives, "storage.drives", LoadDrive);
  if (j.contains("scsiPorts")) LoadNumbered(j["scsiPorts"], station.storage.scsiPorts, "storage.scsiPorts", LoadPort);
}

}  // namespace Vurn::Platform::Sim
