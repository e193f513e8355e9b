// The simulated storage services, registered with the station's defaults.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/sim/station.h"

namespace Sim {

// "\\.\physicaldrive<n>" and "\\.\scsi<n>:" (lower case), or null.
std::shared_ptr<SimDevice> ResolveStorageDevice(Station& station, const std::string& lowerPath);

// The "storage" profile section.
void LoadStorageSection(const nlohmann::json& section, Station& station);

}  // namespace Sim
