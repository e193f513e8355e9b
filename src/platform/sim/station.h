// The simulated station: one whole Windows machine held as data. Tests build
// a station, install it for the duration of a test, and run the real
// collector code against it; the host build of the library and of vurn uses
// the default station (a plausible desktop) or a JSON profile.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/sim/sim_object.h"
#include "platform/sim/cpu/station_cpu.h"
#include "platform/sim/files/station_files.h"
#include "platform/sim/firmware/station_firmware.h"
#include "platform/sim/libraries/station_libraries.h"
#include "platform/sim/network/station_network.h"
#include "platform/sim/os/station_os.h"
#include "platform/sim/processes/station_processes.h"
#include "platform/sim/registry/station_registry.h"
#include "platform/sim/storage/station_storage.h"

namespace Sim {

// System calls made, by function name.
class CallCounter {
 public:
  void Add(const char* function);
  int Count(const std::string& function) const;
  int Total() const;
  void Reset();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, int, std::less<>> counts_;
};

struct Station {
  OsState os;
  CpuState cpu;
  FileState files;
  LibraryState libraries;
  StorageState storage;
  FirmwareState firmware;
  NetworkState network;
  RegistryState registry;
  ProcessState processes;
  bool isAdministrator = false;

  CallCounter calls;
  int openHandles = 0;  // handles, keys and modules handed out and not closed
  DWORD lastError = 0;
  // Serialises the simulated calls: hosts may call from several threads.
  std::recursive_mutex mutex;
};

// The installed station, or the default one when none is installed. The
// default station is read from the JSON profile named by the environment
// variable VURN_STATION when it is set, else built in.
Station& CurrentStation();

// Installs a station for the life of this object (tests); restores the
// previous one afterwards.
class ScopedStation {
 public:
  explicit ScopedStation(std::shared_ptr<Station> station);
  ~ScopedStation();
  ScopedStation(const ScopedStation&) = delete;
  ScopedStation& operator=(const ScopedStation&) = delete;
  Station& station() { return *station_; }

 private:
  std::shared_ptr<Station> station_;
  std::shared_ptr<Station> previous_;
};

// Loads a station from a JSON profile; fields not named keep the defaults.
// Throws std::runtime_error with a readable message on a malformed profile.
std::shared_ptr<Station> LoadStationProfile(const nlohmann::json& profile);
std::shared_ptr<Station> LoadStationProfileFile(const std::string& path);

// Counts one call of a simulated function on the current station.
void CountCall(const char* function);

// --- registration by the simulated areas (static objects in their files) --

// Resolves a CreateFileA path (lower-case) to a device of the station; null
// when this resolver does not know the path.
using DeviceResolver = std::function<std::shared_ptr<SimDevice>(Station&, const std::string& lowerPath)>;
struct DeviceResolverRegistration {
  explicit DeviceResolverRegistration(DeviceResolver resolver);
};

// Reads one named section of a JSON profile into the station.
using ProfileSectionLoader = std::function<void(const nlohmann::json& section, Station&)>;
struct ProfileSectionRegistration {
  ProfileSectionRegistration(const char* name, ProfileSectionLoader loader);
};

// Fills a freshly built default station's area with plausible desktop data.
using DefaultFiller = std::function<void(Station&)>;
struct DefaultFillerRegistration {
  explicit DefaultFillerRegistration(DefaultFiller filler);
};

// A function that GetProcAddress can return for a library of the station.
struct ExportRegistration {
  ExportRegistration(const char* library, const char* function, FARPROC address);
};

// Makes a new station with every area's default data.
std::shared_ptr<Station> MakeDefaultStation();

// ASCII lower case, as Windows compares paths and names here.
std::string Lower(std::string text);

}  // namespace Sim
