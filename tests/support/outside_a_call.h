// The station-key-sealed state as a tool or a test sees it outside a call of
// the library: the key of the station as it is now, with keys of its own.
#pragma once

#include <string>

#include "codec/seal_key.h"
#include "hardware/vurn_hardware.h"
#include "options/station_key.h"
#include "persist/state_file.h"
#include "settings/built_in_seal.h"

namespace Support {

inline std::string StationNumber(const std::string& sub) {
  Vurn::SealKeys keys(Vurn::BuiltInSealParams());
  return Vurn::GetStationNumber(sub, Vurn::CurrentStationKey(), keys);
}

inline std::string ReadStateFile(const std::string& path) {
  Vurn::SealKeys keys(Vurn::BuiltInSealParams());
  return Vurn::ReadStateFile(path, Vurn::CurrentStationKey(), keys);
}

inline bool WriteStateFile(const std::string& sub, const std::string& number, std::string* error) {
  return Vurn::WriteStateFile(sub, number, Vurn::CurrentStationKey(), error);
}

// The station key kept for the process when flags ask for it.
inline std::string StationKey(std::int32_t flags) {
  Vurn::CVurnHardware hardware;
  Vurn::SealKeys keys(Vurn::BuiltInSealParams());
  return Vurn::StationKey(hardware, keys, flags);
}

}  // namespace Support
