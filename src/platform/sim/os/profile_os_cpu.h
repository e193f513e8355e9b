// Loaders of the os and cpu sections of a station profile. They are
// registered from station_os.cpp and station_cpu.cpp, which every station
// links, so that a program linking the static library never loses them.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace Sim {

struct Station;

void LoadOsProfileSection(const nlohmann::json& section, Station& station);
void LoadCpuProfileSection(const nlohmann::json& section, Station& station);

}  // namespace Sim
