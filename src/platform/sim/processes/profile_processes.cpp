// The "processes" section of a JSON profile:
//   "processes": {"host": "C:\\...\\java.exe", "snapshotRefused": false,
//                 "list": [{"id", "parent", "image", "openable", "threads",
//                           "exeFile"}]}
// A process list that is named replaces the default one. An unknown field is
// refused.
#include "platform/sim/processes/profile_processes.h"

#include <initializer_list>

#include <nlohmann/json.hpp>

#include "platform/sim/processes/station_processes.h"
#include "platform/sim/profile_numbers.h"
#include "platform/sim/station.h"

namespace Sim {
namespace {

SimProcess LoadProcess(const nlohmann::json& j) {
  Profile::OnlyKeys(j, "a process", {"id", "parent", "image", "openable", "threads", "exeFile"});
  SimProcess p;
  p.id = j.at("id").get<std::uint32_t>();
  p.parentId = j.value("parent", 0u);
  p.imagePath = j.value("image", std::string());
  p.openable = j.value("openable", true);
  p.threads = j.value("threads", 1u);
  p.exeFile = j.value("exeFile", std::string());
  return p;
}

}  // namespace

void LoadProcessesSection(const nlohmann::json& section, Station& station) {
  Profile::OnlyKeys(section, "the processes section", {"host", "list", "snapshotRefused"});
  ProcessState& state = station.processes;
  state.hostExecutable = section.value("host", state.hostExecutable);
  state.snapshotRefused = section.value("snapshotRefused", state.snapshotRefused);
  if (section.contains("list")) {
    state.processes.clear();
    for (const auto& p : section.at("list")) state.processes.push_back(LoadProcess(p));
  }
}

}  // namespace Sim
