// The "os" section of a station profile. Registered from station_os.cpp,
// which every station links, so that a program linking a static library
// never loses it.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace Vurn::Platform::Sim {

struct Station;

void LoadOsProfileSection(const nlohmann::json& section, Station& station);

}  // namespace Vurn::Platform::Sim
