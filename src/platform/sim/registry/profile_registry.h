// The "registry" section of a station profile and the default station's keys.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace Vurn::Platform::Sim {

struct Station;

void LoadRegistryProfileSection(const nlohmann::json& section, Station& station);
void FillDefaultRegistry(Station& station);

}  // namespace Vurn::Platform::Sim
