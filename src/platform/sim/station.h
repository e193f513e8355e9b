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

#include "platform/sim/api_base.h"

namespace Vurn::Platform::Sim {

// The areas of a station. Each is declared in its area's header
// (platform/sim/<area>/station_<area>.h), which code that reads or changes
// the area includes: a change to one area rebuilds only what uses it.
struct OsState;
struct CpuState;
struct FileState;
struct LibraryState;
struct StorageState;
struct FirmwareState;
struct NetworkState;
struct RegistryState;
struct ProcessState;

class SimDevice;

// System calls made, by function name; and for the functions that open
// something by its name (a file or device, a registry key), how often each
// name was asked for, opened or not.
class CallCounter {
 public:
  void Add(const char* function);
  int Count(const std::string& function) const;
  int Total() const;
  // Every function counted so far, with its count.
  std::map<std::string, int, std::less<>> Counts() const;

  // name as the station keys it (lower case: "\\.\physicaldrive0",
  // "hkcu\software\vurn").
  void AddOpen(const char* function, const std::string& name);
  int Opens(const std::string& function, const std::string& name) const;
  // Every (function, name) counted so far, with its count.
  std::map<std::pair<std::string, std::string>, int> OpensByName() const;

  void Reset();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, int, std::less<>> counts_;
  std::map<std::pair<std::string, std::string>, int> opens_;
};

struct Station {
  Station();
  ~Station();
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

 private:
  // Holds the areas' states; declared first so that it is built before the
  // references below are bound to its members.
  struct Areas;
  std::unique_ptr<Areas> areas_;

 public:
  OsState& os;
  CpuState& cpu;
  FileState& files;
  LibraryState& libraries;
  StorageState& storage;
  FirmwareState& firmware;
  NetworkState& network;
  RegistryState& registry;
  ProcessState& processes;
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

// Sets the current station's last error and returns the given value.
template <typename T>
T Fail(DWORD error, T result) {
  CurrentStation().lastError = error;
  return result;
}

// The opening of a simulated function: counts the call on the current
// station and holds the station's lock until the function returns.
class SimCall {
 public:
  explicit SimCall(const char* function);
  SimCall(const SimCall&) = delete;
  SimCall& operator=(const SimCall&) = delete;
  Station& station() const { return station_; }

 private:
  Station& station_;
  std::lock_guard<std::recursive_mutex> lock_;
};

// --- registration by the simulated areas (static objects in their files) --

// Resolves a CreateFileA path (lower-case) to a device of the station; null
// when this resolver does not know the path.
using DeviceResolver = std::function<std::shared_ptr<SimDevice>(Station&, const std::string& lowerPath)>;
struct DeviceResolverRegistration {
  explicit DeviceResolverRegistration(DeviceResolver resolver);
};
// The device of the first resolver that knows the path, or null.
std::shared_ptr<SimDevice> ResolveDevice(Station& station, const std::string& lowerPath);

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

// A simulated function as GetProcAddress hands it out, through the one
// function type that converts to every other without a warning.
template <typename Function>
FARPROC AsFarProc(Function function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}
// The registered function of a library (lower-case name), or null.
FARPROC RegisteredExport(const std::string& lowerLibrary, const std::string& function);
// True when some function of the library is registered.
bool HasRegisteredExports(const std::string& lowerLibrary);

// Makes a new station with every area's default data.
std::shared_ptr<Station> MakeDefaultStation();

// ASCII lower case, as Windows compares paths and names here.
std::string Lower(std::string text);

}  // namespace Vurn::Platform::Sim
