/*
 * Holds the installed station and the registries from which stations are built. Registration
 * objects add resolvers, section loaders, default fillers and exports to function-local statics;
 * MakeDefaultStation runs the fillers on a new station, and LoadStationProfile lays the JSON
 * sections over the result. CurrentStation builds a station when none is installed, and
 * ScopedStation swaps another in for its own lifetime. InstallMutex guards just the installed
 * pointer, and the registries take no lock, so registration has to be over before several threads
 * use them.
 */
#include "platform/sim/station.h"

#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sim/cpu/station_cpu.h"
#include "platform/sim/files/station_files.h"
#include "platform/sim/firmware/station_firmware.h"
#include "platform/sim/libraries/station_libraries.h"
#include "platform/sim/network/station_network.h"
#include "platform/sim/os/station_os.h"
#include "platform/sim/processes/station_processes.h"
#include "platform/sim/registry/station_registry.h"
#include "platform/sim/storage/station_storage.h"

namespace Vurn::Platform::Sim {
namespace {

// Like the registries below, built on first use, so a registration object in another file can add
// to it whatever order the files' statics initialise in.
std::vector<DeviceResolver>& Resolvers() {
  static std::vector<DeviceResolver> resolvers;
  return resolvers;
}
std::map<std::string, ProfileSectionLoader>& SectionLoaders() {
  static std::map<std::string, ProfileSectionLoader> loaders;
  return loaders;
}
std::vector<DefaultFiller>& Fillers() {
  static std::vector<DefaultFiller> fillers;
  return fillers;
}
std::map<std::pair<std::string, std::string>, FARPROC>& Exports() {
  static std::map<std::pair<std::string, std::string>, FARPROC> exports;
  return exports;
}

std::mutex& InstallMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<Station>& Installed() {
  static std::shared_ptr<Station> installed;
  return installed;
}

// Runs while CurrentStation holds the non-recursive InstallMutex, so fillers and section loaders
// must work on the station passed to them and not call CurrentStation, Fail or CountCall. An empty
// VURN_STATION counts as unset.
std::shared_ptr<Station> MakeProcessDefault() {
  const char* profile = std::getenv("VURN_STATION");
  if (profile != nullptr && *profile != '\0') return LoadStationProfileFile(profile);
  return MakeDefaultStation();
}

}  // namespace

// Defined here, where the area headers are included; station.h gets by with forward declarations.
struct Station::Areas {
  OsState os;
  CpuState cpu;
  FileState files;
  LibraryState libraries;
  StorageState storage;
  FirmwareState firmware;
  NetworkState network;
  RegistryState registry;
  ProcessState processes;
};

// The references point into the heap block owned by areas_, so they stay valid for the station's
// whole life.
Station::Station()
    : areas_(std::make_unique<Areas>()),
      os(areas_->os),
      cpu(areas_->cpu),
      files(areas_->files),
      libraries(areas_->libraries),
      storage(areas_->storage),
      firmware(areas_->firmware),
      network(areas_->network),
      registry(areas_->registry),
      processes(areas_->processes) {}

// Defaulted here because unique_ptr needs the complete Areas type to delete it.
Station::~Station() = default;

void CallCounter::Add(const char* function) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A name already counted is found without a temporary key, so that the
  // close functions a host calls from its destructors allocate nothing; a
  // first call that finds the heap exhausted goes uncounted rather than fail.
  auto it = counts_.find(std::string_view(function));
  if (it != counts_.end()) {
    ++it->second;
    return;
  }
  try {
    counts_.emplace(function, 1);
  } catch (const std::bad_alloc&) {
  }
}

int CallCounter::Count(const std::string& function) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = counts_.find(function);
  return it == counts_.end() ? 0 : it->second;
}

int CallCounter::Total() const {
  std::lock_guard<std::mutex> lock(mutex_);
  int total = 0;
  // Sums counts_ alone; opens recorded by AddOpen are kept apart and do not add to the total.
  for (const auto& kv : counts_) total += kv.second;
  return total;
}

std::map<std::string, int, std::less<>> CallCounter::Counts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns a copy made under the lock, so a caller can walk it while other threads go on
  // counting.
  return counts_;
}

void CallCounter::AddOpen(const char* function, const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Uncounted rather than failed when the heap is exhausted, as above.
  try {
    ++opens_[{function, name}];
  } catch (const std::bad_alloc&) {
  }
}

int CallCounter::Opens(const std::string& function, const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = opens_.find({function, name});
  return it == opens_.end() ? 0 : it->second;
}

std::map<std::pair<std::string, std::string>, int> CallCounter::OpensByName() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return opens_;
}

void CallCounter::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  counts_.clear();
  opens_.clear();
}

Station& CurrentStation() {
  std::lock_guard<std::mutex> lock(InstallMutex());
  std::shared_ptr<Station>& installed = Installed();
  // If a profile fails to load, the exception leaves the pointer null and the next call tries
  // again.
  if (!installed) installed = MakeProcessDefault();
  return *installed;
}

// Scopes must end in the reverse order of their creation, since each puts back what it found.
// previous_ may be null; once that is restored, the next CurrentStation call builds the default.
ScopedStation::ScopedStation(std::shared_ptr<Station> station) : station_(std::move(station)) {
  std::lock_guard<std::mutex> lock(InstallMutex());
  previous_ = Installed();
  Installed() = station_;
}

ScopedStation::~ScopedStation() {
  std::lock_guard<std::mutex> lock(InstallMutex());
  Installed() = previous_;
}

void CountCall(const char* function) { CurrentStation().calls.Add(function); }

// station_ is declared before lock_, so the reference is bound first and the lock, the count and
// the caller all use the same station. The mutex is recursive, so one simulated function may call
// another on the same thread.
SimCall::SimCall(const char* function) : station_(CurrentStation()), lock_(station_.mutex) {
  station_.calls.Add(function);
}

std::shared_ptr<Station> MakeDefaultStation() {
  auto station = std::make_shared<Station>();
  // Fillers run in registration order, which across files is not fixed, so no filler should depend
  // on another having run.
  for (const DefaultFiller& fill : Fillers()) fill(*station);
  return station;
}

std::shared_ptr<Station> LoadStationProfile(const nlohmann::json& profile) {
  if (!profile.is_object()) throw std::runtime_error("station profile: the top level must be an object");
  auto station = MakeDefaultStation();
  // A default nlohmann object iterates in key order, not file order: "network" is loaded before
  // "storage" however the profile lists them.
  for (auto it = profile.begin(); it != profile.end(); ++it) {
    auto loader = SectionLoaders().find(it.key());
    if (loader == SectionLoaders().end()) {
      throw std::runtime_error("station profile: unknown section '" + it.key() + "'");
    }
    try {
      loader->second(it.value(), *station);
    } catch (const nlohmann::json::exception& e) {
      // JSON exceptions do not derive from std::runtime_error, so they are rewrapped to keep the
      // promised type and to name the section. A runtime_error thrown by a loader passes through
      // unchanged.
      throw std::runtime_error("station profile: section '" + it.key() + "': " + e.what());
    }
  }
  return station;
}

std::shared_ptr<Station> LoadStationProfileFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("station profile: cannot read " + path);
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json profile;
  try {
    profile = nlohmann::json::parse(text.str());
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error("station profile: " + path + ": " + e.what());
  }
  return LoadStationProfile(profile);
}

DeviceResolverRegistration::DeviceResolverRegistration(DeviceResolver resolver) {
  Resolvers().push_back(std::move(resolver));
}

ProfileSectionRegistration::ProfileSectionRegistration(const char* name, ProfileSectionLoader loader) {
  // A second registration under the same name replaces the first.
  SectionLoaders()[name] = std::move(loader);
}

DefaultFillerRegistration::DefaultFillerRegistration(DefaultFiller filler) {
  Fillers().push_back(std::move(filler));
}

ExportRegistration::ExportRegistration(const char* library, const char* function, FARPROC address) {
  // The library name is folded to lower case but the function name keeps its case: "KERNEL32.dll"
  // is stored as "kernel32.dll". Lookups must pass the library already lowered.
  Exports()[{Lower(library), function}] = address;
}

FARPROC RegisteredExport(const std::string& lowerLibrary, const std::string& function) {
  auto it = Exports().find({lowerLibrary, function});
  return it == Exports().end() ? nullptr : it->second;
}

bool HasRegisteredExports(const std::string& lowerLibrary) {
  for (const auto& kv : Exports()) {
    if (kv.first.first == lowerLibrary) return true;
  }
  return false;
}

std::shared_ptr<SimDevice> ResolveDevice(Station& station, const std::string& lowerPath) {
  // The first resolver to return a device wins, so two resolvers should not claim the same path.
  for (const DeviceResolver& resolve : Resolvers()) {
    if (auto device = resolve(station, lowerPath)) return device;
  }
  return nullptr;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    // Maps A to Z only, whatever the locale; bytes of 0x80 and above pass through unchanged.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace Vurn::Platform::Sim
