// The "libraries" section of a station profile: which system libraries and
// functions the station lacks, and whether it runs under Wine. Example:
//   "libraries": {"missingLibraries": ["psapi.dll"],
//                 "missingFunctions": ["kernel32.dll!GetSystemFirmwareTable"],
//                 "wine": true, "wow64": true, "redirectionOff": false,
//                 "sixtyFourBitHost": false}
// Names are matched without regard to case; "wine": true gives "ntdll.dll"
// the two exports only Wine's has, false takes them away.
#include <nlohmann/json.hpp>

#include "platform/sim/libraries/station_libraries.h"
#include "platform/sim/profile_numbers.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {
namespace {

const char* const kWineExports[] = {"ntdll.dll!wine_get_version", "ntdll.dll!wine_nt_to_unix_file_name"};

// "Kernel32.DLL!GetProcAddress" -> "kernel32.dll!GetProcAddress": the library
// part is compared in lower case, the function name as written.
std::string FunctionKey(const std::string& name) {
  const std::size_t bang = name.find('!');
  if (bang == std::string::npos) throw std::runtime_error("libraries.missingFunctions: '" + name + "' is not library!function");
  return Lower(name.substr(0, bang)) + name.substr(bang);
}

void LoadLibrariesSection(const nlohmann::json& j, Station& station) {
  Profile::OnlyKeys(j, "libraries", {"missingLibraries", "missingFunctions", "wine", "wow64", "redirectionOff", "sixtyFourBitHost"});
  LibraryState& libraries = station.libraries;
  if (j.contains("missingLibraries")) {
    libraries.missingLibraries.clear();
    for (const auto& name : j["missingLibraries"]) libraries.missingLibraries.insert(Lower(name.get<std::string>()));
  }
  if (j.contains("missingFunctions")) {
    // The Wine exports follow "wine" alone.
    std::set<std::string> wine;
    for (const char* e : kWineExports) {
      if (libraries.missingFunctions.count(e)) wine.insert(e);
    }
    libraries.missingFunctions = wine;
    for (const auto& name : j["missingFunctions"]) libraries.missingFunctions.insert(FunctionKey(name.get<std::string>()));
  }
  if (j.contains("wow64")) libraries.wow64 = j["wow64"].get<bool>();
  if (j.contains("redirectionOff")) libraries.redirectionOff = j["redirectionOff"].get<bool>();
  if (j.contains("sixtyFourBitHost")) libraries.sixtyFourBitHost = j["sixtyFourBitHost"].get<bool>();
  if (j.contains("wine")) {
    for (const char* e : kWineExports) {
      if (j["wine"].get<bool>()) {
        libraries.missingFunctions.erase(e);
      } else {
        libraries.missingFunctions.insert(e);
      }
    }
  }
}

const ProfileSectionRegistration librariesSection("libraries", LoadLibrariesSection);

}  // namespace
}  // namespace Vurn::Platform::Sim
