#include "platform/sim/station.h"

#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace Sim {
namespace {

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

std::mutex& InstallMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<Station>& Installed() {
  static std::shared_ptr<Station> installed;
  return installed;
}

std::shared_ptr<Station> MakeProcessDefault() {
  const char* profile = std::getenv("VURN_STATION");
  if (profile != nullptr && *profile != '\0') return LoadStationProfileFile(profile);
  return MakeDefaultStation();
}

}  // namespace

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
  for (const auto& kv : counts_) total += kv.second;
  return total;
}

void CallCounter::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  counts_.clear();
}

Station& CurrentStation() {
  std::lock_guard<std::mutex> lock(InstallMutex());
  std::shared_ptr<Station>& installed = Installed();
  if (!installed) installed = MakeProcessDefault();
  return *installed;
}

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

std::shared_ptr<Station> MakeDefaultStation() {
  auto station = std::make_shared<Station>();
  for (const DefaultFiller& fill : Fillers()) fill(*station);
  return station;
}

std::shared_ptr<Station> LoadStationProfile(const nlohmann::json& profile) {
  if (!profile.is_object()) throw std::runtime_error("station profile: the top level must be an object");
  auto station = MakeDefaultStation();
  for (auto it = profile.begin(); it != profile.end(); ++it) {
    auto loader = SectionLoaders().find(it.key());
    if (loader == SectionLoaders().end()) {
      throw std::runtime_error("station profile: unknown section '" + it.key() + "'");
    }
    try {
      loader->second(it.value(), *station);
    } catch (const nlohmann::json::exception& e) {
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
  SectionLoaders()[name] = std::move(loader);
}

DefaultFillerRegistration::DefaultFillerRegistration(DefaultFiller filler) {
  Fillers().push_back(std::move(filler));
}

std::shared_ptr<SimDevice> ResolveDevice(Station& station, const std::string& lowerPath) {
  for (const DeviceResolver& resolve : Resolvers()) {
    if (auto device = resolve(station, lowerPath)) return device;
  }
  return nullptr;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace Sim
