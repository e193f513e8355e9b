// The "processes" section of a station profile.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace Sim {

struct Station;

void LoadProcessesSection(const nlohmann::json& section, Station& station);

}  // namespace Sim
