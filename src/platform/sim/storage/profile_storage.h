// The "storage" section of a station profile.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace Vurn::Platform::Sim {

struct Station;

void LoadStorageSection(const nlohmann::json& section, Station& station);

}  // namespace Vurn::Platform::Sim
