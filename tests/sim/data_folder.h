// A station whose machine-wide application-data folder ("Common AppData")
// exists, so that a state file can be written under it.
#pragma once

#include <string>

#include "platform/sim/files/sim_files.h"
#include "platform/sim/files/station_files.h"
#include "platform/sim/registry/station_registry.h"
#include "platform/sim/station.h"

inline void UseDataFolder(Vurn::Platform::Sim::Station& s, const std::string& folder = "C:\\Data") {
  s.registry.SetValue(Vurn::Platform::Sim::Hive::LocalMachine,
                      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Common AppData",
                      Vurn::Platform::Sim::RegistryValue::Text(folder));
  s.files.entries[Vurn::Platform::Sim::FileKey(folder)].directory = true;
}
