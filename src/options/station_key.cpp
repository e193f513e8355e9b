#include "options/station_key.h"

#include <mutex>

#include "codec/checksum.h"
#include "codec/parse_number.h"
#include "codec/seal_key.h"
#include "settings/settings.h"
#include "hardware/vurn_hardware.h"
#include "platform/process_caches.h"

namespace Vurn {
namespace {

// The last key of the process, sealed so that it never sits in memory as
// plain text.
struct StationCache {
  std::mutex mutex;
  std::string sealedKey;
  std::int32_t flags = 0;
};

StationCache& TheStationCache() {
  static StationCache cache;
  return cache;
}

std::string ComputeStationKey(IVurnHardware& hardware) {
  const std::string name = hardware.GetStationName();
  const std::string serial = hardware.GetVolumeSerial();
  return FormatHex32(Crc32OfString(name, 0xFFFFFFFFu) ^ ParseUnsigned(serial.c_str()) ^
                     Settings::StationMixingConstant());
}

}  // namespace

std::string StationKey(IVurnHardware& hardware, SealKeys& keys, std::int32_t flags) {
  StationCache& cache = TheStationCache();
  const std::string cacheKey = Settings::MemoryCacheKey();
  std::lock_guard<std::mutex> lock(cache.mutex);
  const bool reuse = !cache.sealedKey.empty() && flags == cache.flags && (flags & kReuseKeptStationKey) != 0;
  if (!reuse) {
    cache.flags = flags;
    cache.sealedKey = keys.Seal(ComputeStationKey(hardware), cacheKey);
  }
  return keys.Open(cache.sealedKey, cacheKey);
}

std::string CurrentStationKey() {
  CVurnHardware hardware;
  SealKeys keys(BuiltInSealParams());
  return StationKey(hardware, keys, 0);
}

void ResetStationKeyCache() {
  StationCache& cache = TheStationCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.sealedKey.clear();
  cache.flags = 0;
}

namespace {
const QV::Platform::ProcessCacheRegistration kResetRegistration(&ResetStationKeyCache);
}  // namespace

}  // namespace Vurn
