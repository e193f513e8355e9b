// The "os" section of a station profile. Example:
//   "os": {"version": {"platformId": 2, "major": 5, "minor": 1, "build": 2600,
//                      "csdVersion": "Service Pack 3", "servicePackMajor": 3},
//          "computerName": "OFFICE-PC", "batteryFlag": 1,
//          "systemMetrics": {"0x1000": 1},
//          "windowsFolder": "D:\\WINNT", "windowsFolderWriteTime": 129067776000000000}
// "computerName": null makes GetComputerNameA fail; "administrator": true
// runs the host as an administrator (elevated).
#include "platform/sim/os/profile_os.h"

#include <nlohmann/json.hpp>

#include "platform/sim/os/station_os.h"
#include "platform/sim/profile_numbers.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {
namespace {

using Profile::OnlyKeys;
using Profile::Signed;
using Profile::UnsignedAs;
using nlohmann::json;

// Changes only the fields whose keys are present; the others keep what v already holds, so a
// partial version is laid over the station's defaults. A value of the wrong JSON type makes get
// throw, and fields assigned before it stay changed.
void LoadVersion(const json& j, VersionState& v) {
  OnlyKeys(j, "os.version",
           {"platformId", "major", "minor", "build", "csdVersion", "servicePackMajor", "servicePackMinor",
            "suiteMask", "productType", "acceptsExtended", "fails"});
  if (j.contains("platformId")) v.platformId = UnsignedAs<std::uint32_t>(j["platformId"], "os.version.platformId");
  if (j.contains("major")) v.major = UnsignedAs<std::uint32_t>(j["major"], "os.version.major");
  if (j.contains("minor")) v.minor = UnsignedAs<std::uint32_t>(j["minor"], "os.version.minor");
  if (j.contains("build")) v.build = UnsignedAs<std::uint32_t>(j["build"], "os.version.build");
  if (j.contains("csdVersion")) v.csdVersion = j["csdVersion"].get<std::string>();
  // Not derived from csdVersion: over the defaults, a profile that gives only "Service Pack 3"
  // still reports servicePackMajor 1, so the two keys belong together.
  if (j.contains("servicePackMajor")) {
    v.servicePackMajor = UnsignedAs<std::uint16_t>(j["servicePackMajor"], "os.version.servicePackMajor");
  }
  if (j.contains("servicePackMinor")) {
    v.servicePackMinor = UnsignedAs<std::uint16_t>(j["servicePackMinor"], "os.version.servicePackMinor");
  }
  if (j.contains("suiteMask")) v.suiteMask = UnsignedAs<std::uint16_t>(j["suiteMask"], "os.version.suiteMask");
  if (j.contains("productType")) v.productType = UnsignedAs<std::uint8_t>(j["productType"], "os.version.productType");
  // False makes GetVersionExA refuse the 156-byte structure but still fill the 148-byte one, while
  // fails refuses both.
  if (j.contains("acceptsExtended")) v.acceptsExtended = j["acceptsExtended"].get<bool>();
  if (j.contains("fails")) v.fails = j["fails"].get<bool>();
}

}  // namespace

void LoadOsProfileSection(const json& j, Station& station) {
  OsState& os = station.os;
  OnlyKeys(j, "os",
           {"version", "computerName", "volumeSerials", "windowsFolder", "windowsFolderWriteTime",
            "windowsFolderOpenable", "powerStatusFails", "batteryFlag", "acLineStatus", "batteryLifePercent",
            "systemMetrics", "pageSize", "allocationGranularity", "numberOfProcessors", "administrator"});
  if (j.contains("administrator")) station.isAdministrator = j["administrator"].get<bool>();
  if (j.contains("version")) LoadVersion(j["version"], os.version);
  if (j.contains("computerName")) {
    // Null and a missing key differ: null empties the optional, while a missing key keeps the
    // current name. An empty string is still a name, of length 0.
    if (j["computerName"].is_null()) {
      os.computerName.reset();
    } else {
      os.computerName = j["computerName"].get<std::string>();
    }
  }
  if (j.contains("volumeSerials")) {
    const json& serials = j["volumeSerials"];
    // Checked first because key() works only on the iterators of an object.
    if (!serials.is_object()) throw std::runtime_error("os.volumeSerials: expected an object");
    // A named map replaces the default one instead of adding to it: a profile that lists only the
    // root of D: leaves no serial for C:, and an empty object leaves none at all.
    os.volumeSerials.clear();
    for (auto it = serials.begin(); it != serials.end(); ++it) {
      os.volumeSerials[it.key()] = UnsignedAs<std::uint32_t>(it.value(), "os.volumeSerials." + it.key());
    }
  }
  if (j.contains("windowsFolder")) os.windowsFolder = j["windowsFolder"].get<std::string>();
  if (j.contains("windowsFolderWriteTime")) {
    os.windowsFolderWriteTime = UnsignedAs<std::uint64_t>(j["windowsFolderWriteTime"], "os.windowsFolderWriteTime");
  }
  if (j.contains("windowsFolderOpenable")) os.windowsFolderOpenable = j["windowsFolderOpenable"].get<bool>();
  if (j.contains("powerStatusFails")) os.powerStatusFails = j["powerStatusFails"].get<bool>();
  // The power bytes are independent: batteryFlag 1 alone leaves batteryLifePercent at its default
  // 255, which means unknown.
  if (j.contains("batteryFlag")) os.batteryFlag = UnsignedAs<std::uint8_t>(j["batteryFlag"], "os.batteryFlag");
  if (j.contains("acLineStatus")) os.acLineStatus = UnsignedAs<std::uint8_t>(j["acLineStatus"], "os.acLineStatus");
  if (j.contains("batteryLifePercent")) {
    os.batteryLifePercent = UnsignedAs<std::uint8_t>(j["batteryLifePercent"], "os.batteryLifePercent");
  }
  if (j.contains("systemMetrics")) {
    const json& metrics = j["systemMetrics"];
    if (!metrics.is_object()) throw std::runtime_error("os.systemMetrics: expected an object");
    // As with the serials, the listed metrics replace the whole map.
    os.systemMetrics.clear();
    for (auto it = metrics.begin(); it != metrics.end(); ++it) {
      const std::string what = "os.systemMetrics." + it.key();
      // JSON keys are strings, so the key is wrapped in a json value to go through the same number
      // reading as the other fields: "0x1000" gives index 4096.
      const int index = static_cast<int>(UnsignedAs<std::uint16_t>(json(it.key()), what));
      os.systemMetrics[index] = Signed(it.value(), what);
    }
  }
  if (j.contains("pageSize")) os.pageSize = UnsignedAs<std::uint32_t>(j["pageSize"], "os.pageSize");
  if (j.contains("allocationGranularity")) {
    os.allocationGranularity = UnsignedAs<std::uint32_t>(j["allocationGranularity"], "os.allocationGranularity");
  }
  if (j.contains("numberOfProcessors")) {
    os.numberOfProcessors = UnsignedAs<std::uint32_t>(j["numberOfProcessors"], "os.numberOfProcessors");
  }
  // Comes last because it copies the folder's path, write time and openable flag into the
  // station's files; without it CreateFileA would still find the folder as it was before the
  // profile.
  SyncWindowsFolder(station);
}

}  // namespace Vurn::Platform::Sim
