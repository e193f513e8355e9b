// The "cpu" section of a station profile. Example:
//   "cpu": {"leaves": {"0x00000000": [13, "0x756E6547", "0x6C65746E", "0x49656E69"],
//                      "0x80000000": ["0x80000008", 0, 0, 0]},
//           "vendor": "AuthenticAMD", "brand": "AMD Ryzen 5 3600 6-Core Processor",
//           "idtBase": "0xFFC18000", "refusesDescriptorReads": false,
//           "idtBases": ["0xFFFFF80357A3C000", "0xFFFFC481F7274000"],
//           "backdoor": {"versionEbx": "0x564D5868", "memorySize": 2048}}
// "leaves" replaces every default leaf; "vendor" and "brand" are applied
// after it. "backdoor": null removes the backdoor.
#include "platform/sim/cpu/profile_cpu.h"

#include <nlohmann/json.hpp>

#include "platform/sim/cpu/station_cpu.h"
#include "platform/sim/profile_numbers.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {
namespace {

using Profile::OnlyKeys;
using Profile::UnsignedAs;
using nlohmann::json;

// Lays the cpu section of a profile over a station's processor, whose constructor has already
// filled in defaults, so an absent key leaves its value alone. LoadCpuProfileSection hands the
// leaves, the base lists and the backdoor to the helpers and sets the plain fields itself. A value
// of the wrong shape throws, and fields set before it stay changed, so a station whose load failed
// is only partly configured.
void LoadLeaves(const json& j, CpuState& cpu) {
  if (!j.is_object()) throw std::runtime_error("cpu.leaves: expected an object");
  cpu.leaves.clear();
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string what = "cpu.leaves." + it.key();
    // The key is text, so it is wrapped as a JSON string to go through the same number parsing as
    // the register values; "0x80000000" becomes leaf 2147483648.
    const std::uint32_t leaf = UnsignedAs<std::uint32_t>(json(it.key()), what);
    if (!it.value().is_array() || it.value().size() != 4) {
      throw std::runtime_error(what + ": expected [EAX, EBX, ECX, EDX]");
    }
    std::array<std::uint32_t, 4> registers{};
    for (std::size_t r = 0; r < 4; ++r) registers[r] = UnsignedAs<std::uint32_t>(it.value()[r], what);
    cpu.leaves[leaf] = registers;
  }
}

// Builds a new list, so a bad entry throws before the station's list is replaced. An empty list
// returns reads to the single base.
std::vector<std::uint64_t> LoadBases(const json& j, const std::string& what) {
  if (!j.is_array()) throw std::runtime_error(what + ": expected a list of bases");
  std::vector<std::uint64_t> bases;
  for (const json& base : j) bases.push_back(UnsignedAs<std::uint64_t>(base, what));
  return bases;
}

void LoadBackdoor(const json& j, CpuState& cpu) {
  if (j.is_null()) {
    cpu.backdoor.reset();
    return;
  }
  OnlyKeys(j, "cpu.backdoor", {"version", "versionEbx", "memorySize"});
  // Starts from the present backdoor or the defaults, so {} switches one on with version 6, and a
  // lone memorySize keeps the other fields. The copy is stored only after the last conversion, so
  // a bad number changes nothing.
  CpuState::Backdoor backdoor = cpu.backdoor.value_or(CpuState::Backdoor{});
  if (j.contains("version")) backdoor.version = UnsignedAs<std::uint32_t>(j["version"], "cpu.backdoor.version");
  if (j.contains("versionEbx")) {
    backdoor.versionEbx = UnsignedAs<std::uint32_t>(j["versionEbx"], "cpu.backdoor.versionEbx");
  }
  if (j.contains("memorySize")) {
    backdoor.memorySize = UnsignedAs<std::uint32_t>(j["memorySize"], "cpu.backdoor.memorySize");
  }
  cpu.backdoor = backdoor;
}

}  // namespace

void LoadCpuProfileSection(const json& j, Station& station) {
  CpuState& cpu = station.cpu;
  OnlyKeys(j, "cpu",
           {"leaves", "vendor", "brand", "idtBase", "gdtBase", "idtBases", "gdtBases", "ldtSelector", "taskRegister",
            "refusesDescriptorReads", "backdoor"});
  // Leaves come first because loading them clears the map; after vendor and brand they would wipe
  // out both.
  if (j.contains("leaves")) LoadLeaves(j["leaves"], cpu);
  if (j.contains("vendor")) {
    const std::string vendor = j["vendor"].get<std::string>();
    // Three registers of four bytes hold 12 characters; SetVendor would silently drop the rest.
    if (vendor.size() > 12) throw std::runtime_error("cpu.vendor: at most 12 characters");
    cpu.SetVendor(vendor);
  }
  if (j.contains("brand")) {
    const std::string brand = j["brand"].get<std::string>();
    // Three leaves of four 4-byte registers: 3 * 16 = 48 characters.
    if (brand.size() > 48) throw std::runtime_error("cpu.brand: at most 48 characters");
    cpu.SetBrand(brand);
  }
  if (j.contains("idtBase")) cpu.idtBase = UnsignedAs<std::uint32_t>(j["idtBase"], "cpu.idtBase");
  if (j.contains("gdtBase")) cpu.gdtBase = UnsignedAs<std::uint32_t>(j["gdtBase"], "cpu.gdtBase");
  // Kept at full width here and cut on reading: 0xFFFFF80357A3C000 is stored as 0x57A3C000.
  if (j.contains("idtBases")) cpu.idtBases = LoadBases(j["idtBases"], "cpu.idtBases");
  if (j.contains("gdtBases")) cpu.gdtBases = LoadBases(j["gdtBases"], "cpu.gdtBases");
  if (j.contains("ldtSelector")) cpu.ldtSelector = UnsignedAs<std::uint16_t>(j["ldtSelector"], "cpu.ldtSelector");
  if (j.contains("taskRegister")) {
    cpu.taskRegister = UnsignedAs<std::uint16_t>(j["taskRegister"], "cpu.taskRegister");
  }
  if (j.contains("refusesDescriptorReads")) cpu.refusesDescriptorReads = j["refusesDescriptorReads"].get<bool>();
  // Tested with contains so that an explicit null still reaches LoadBackdoor, whereas an absent
  // key keeps the present state.
  if (j.contains("backdoor")) LoadBackdoor(j["backdoor"], cpu);
}

}  // namespace Vurn::Platform::Sim
