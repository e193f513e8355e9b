// The "processes" section of a JSON profile:
//   "processes": {"host": "C:\\...\\java.exe", "hostId": 2588, "snapshotRefused": false,
//                 "userShadowStacks": false,
//                 "list": [{"id", "parent", "image", "openable", "limitedAccessOnly",
//                           "sixtyFourBit", "threads", "exeFile"}]}
// A process list that is named replaces the default one. "hostId" is the
// host's own process; a list named without it has the host in the first
// listed process whose image is the host executable. An unknown field is
// refused.
#include "platform/sim/processes/profile_processes.h"

#include <initializer_list>

#include <nlohmann/json.hpp>

#include "platform/sim/processes/station_processes.h"
#include "platform/sim/profile_numbers.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {
namespace {

SimProcess LoadProcess(const nlohmann::json& j) {
  Profile::OnlyKeys(j, "a process", {"id", "parent", "image", "openable", "limitedAccessOnly", "sixtyFourBit", "threads", "exeFile"});
  SimProcess p;
  p.id = j.at("id").get<std::uint32_t>();
  p.parentId = j.value("parent", 0u);
  p.imagePath = j.value("image", std::string());
  p.openable = j.value("openable", true);
  p.limitedAccessOnly = j.value("limitedAccessOnly", false);
  p.sixtyFourBit = j.value("sixtyFourBit", false);
  p.threads = j.value("threads", 1u);
  p.exeFile = j.value("exeFile", std::string());
  return p;
}

// The first listed process whose image is the host executable, as the
// native API may name it; 0 when none is.
std::uint32_t ListedHostId(const ProcessState& state) {
  const std::string host = Lower(state.hostExecutable);
  for (const SimProcess& p : state.processes) {
    std::string image = Lower(p.imagePath);
    if (image.rfind("\\??\\", 0) == 0) image.erase(0, 4);
    if (!host.empty() && image == host) return p.id;
  }
  return 0;
}

}  // namespace

void LoadProcessesSection(const nlohmann::json& section, Station& station) {
  Profile::OnlyKeys(section, "the processes section", {"host", "hostId", "list", "snapshotRefused", "userShadowStacks"});
  ProcessState& state = station.processes;
  state.hostExecutable = section.value("host", state.hostExecutable);
  state.snapshotRefused = section.value("snapshotRefused", state.snapshotRefused);
  state.userShadowStacks = section.value("userShadowStacks", state.userShadowStacks);
  if (section.contains("list")) {
    state.processes.clear();
    for (const auto& p : section.at("list")) state.processes.push_back(LoadProcess(p));
    state.hostProcessId = ListedHostId(state);
  }
  state.hostProcessId = section.value("hostId", state.hostProcessId);
}

}  // namespace Vurn::Platform::Sim
