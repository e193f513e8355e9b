// The "files" section of a JSON profile:
//   "files": {"C:\\...\\iexplore.exe": {"directory": false, "openable": true,
//             "version": {"translations": ["040904b0"],
//                         "strings": {"040904b0": {"ProductVersion": "8.0"}}}}}
// A file that is named replaces the entry of that path. An unknown field is
// refused.
#include "platform/sim/files/profile_files.h"

#include <cctype>
#include <initializer_list>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/sim/files/sim_files.h"
#include "platform/sim/files/station_files.h"
#include "platform/sim/profile_numbers.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {
namespace {

// "040904b0" -> language 0x0409, code page 0x04b0.
std::pair<std::uint16_t, std::uint16_t> ParseTranslation(const std::string& text) {
  bool hex = text.size() == 8;
  for (char c : text) hex = hex && std::isxdigit(static_cast<unsigned char>(c)) != 0;
  if (!hex) throw std::runtime_error("station profile: files: a translation is 8 hex digits, not '" + text + "'");
  return {static_cast<std::uint16_t>(std::stoul(text.substr(0, 4), nullptr, 16)),
          static_cast<std::uint16_t>(std::stoul(text.substr(4), nullptr, 16))};
}

VersionResource LoadVersion(const nlohmann::json& j) {
  Profile::OnlyKeys(j, "a version resource", {"translations", "strings"});
  VersionResource v;
  for (const auto& t : j.value("translations", nlohmann::json::array())) v.translations.push_back(ParseTranslation(t.get<std::string>()));
  if (j.contains("strings")) {
    for (auto table = j.at("strings").begin(); table != j.at("strings").end(); ++table) {
      for (auto value = table.value().begin(); value != table.value().end(); ++value) {
        v.strings["\\StringFileInfo\\" + table.key() + "\\" + value.key()] = value.value().get<std::string>();
      }
    }
  }
  return v;
}

}  // namespace

void LoadFilesSection(const nlohmann::json& section, Station& station) {
  for (auto it = section.begin(); it != section.end(); ++it) {
    const nlohmann::json& j = it.value();
    Profile::OnlyKeys(j, "the file " + it.key(), {"directory", "openable", "version"});
    FileEntry entry;
    entry.directory = j.value("directory", false);
    entry.openable = j.value("openable", true);
    if (j.contains("version")) {
      entry.hasVersion = true;
      entry.version = LoadVersion(j.at("version"));
    }
    station.files.entries[FileKey(it.key())] = entry;
  }
}

}  // namespace Vurn::Platform::Sim
