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
  Vurn::Codec::SealKeys keys(Vurn::Settings::BuiltInSealParams());
  return Vurn::Persist::GetStationNumber(sub, Vurn::Options::CurrentStationKey(), keys);
}

inline std::string ReadStateFile(const std::string& path) {
  Vurn::Codec::SealKeys keys(Vurn::Settings::BuiltInSealParams());
  return Vurn::Persist::ReadStateFile(path, Vurn::Options::CurrentStationKey(), keys);
}

inline bool WriteStateFile(const std::string& sub, const std::string& number, std::string* error) {
  return Vurn::Persist::WriteStateFile(sub, number, Vurn::Options::CurrentStationKey(), error);
}

// The station key kept for the process when flags ask for it.
inline std::string StationKey(std::int32_t flags) {
  Vurn::Hardware::CVurnHardware hardware;
  Vurn::Codec::SealKeys keys(Vurn::Settings::BuiltInSealParams());
  return Vurn::Options::StationKey(hardware, keys, flags);
}

}  // namespace Support
