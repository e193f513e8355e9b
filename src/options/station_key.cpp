/*
 * Derives the station key by XORing a checksum of the computer name, the volume serial and a
 * constant, and keeps the last result in one process-wide cache. The computation is handed to that
 * cache as a callback and runs only when the kept value cannot serve. CurrentStationKey goes
 * through the same cache.
 */
#include "options/station_key.h"

#include "codec/checksum.h"
#include "codec/seal_key.h"
#include "codec/text.h"
#include "hardware/vurn_hardware.h"
#include "options/kept_sealed_value.h"
#include "platform/process_caches.h"
#include "settings/built_in_seal.h"
#include "settings/settings.h"

namespace Vurn::Options {
namespace {

// The last key of the process.
KeptSealedValue& TheStationCache() {
  static KeptSealedValue cache;
  return cache;
}

std::string ComputeStationKey(Hardware::IVurnHardware& hardware) {
  const std::string name = hardware.GetStationName();
  const std::string serial = hardware.GetVolumeSerial();
  return Codec::FormatHex32(Codec::Crc32OfString(name, 0xFFFFFFFFu) ^ Codec::ParseUnsigned(serial.c_str()) ^
                     Settings::StationMixingConstant());
}

}  // namespace

std::string StationKey(Hardware::IVurnHardware& hardware, Codec::SealKeys& keys, std::int32_t flags) {
  return TheStationCache().Get(keys, flags, kReuseKeptStationKey, [&] { return ComputeStationKey(hardware); });
}

std::string CurrentStationKey() {
  Hardware::CVurnHardware hardware;
  Codec::SealKeys keys(Settings::BuiltInSealParams());
  // Flags of 0 lack the reuse bit, so the key is computed anew and replaces the kept one.
  return StationKey(hardware, keys, 0);
}

void ResetStationKeyCache() { TheStationCache().Clear(); }

namespace {
const Vurn::Platform::ProcessCacheRegistration kResetRegistration(&ResetStationKeyCache);
}  // namespace

}  // namespace Vurn::Options
