// The "firmware" section of a station profile.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace Sim {

struct Station;

void LoadFirmwareSection(const nlohmann::json& section, Station& station);

}  // namespace Sim
