#include "options/registry_cache.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "codec/checksum.h"
#include "codec/seal_key.h"
#include "codec/text.h"
#include "hardware/disks/volume_serial.h"
#include "hardware/vurn_hardware.h"
#include "options/registry_access.h"
#include "settings/built_in_seal.h"
#include "settings/settings.h"

namespace Vurn::Options {
namespace {

constexpr std::size_t kRecordBuffer = 100;  // so a record keeps at most 99 characters

// The machine binding: the checksum of the C: volume serial in decimal, as a
// signed number. An unreadable serial reads "0", on saving and loading alike.
std::int32_t VolumeChecksum(const Hardware::IVurnHardware* hardware) {
  const std::string serial =
      hardware != nullptr ? hardware->GetVolumeSerial() : Vurn::Hardware::GetVolumeSerialNumber();
  return static_cast<std::int32_t>(Codec::Crc32OfString(serial, 0xFFFFFFFFu));
}

// The leading signed decimal number of the text; false when it has no digits
// or does not fit 32 bits (such a number never matches a checksum).
bool LeadingNumber(const std::string& text, std::int64_t* number) {
  // Read up to one past the largest magnitude a 32-bit number has.
  const Codec::LeadingDecimal read = Codec::ReadLeadingDecimal(text, false, 0x80000001ull);
  if (read.magnitude > 0x80000000ull) return false;
  const auto value = static_cast<std::int64_t>(read.magnitude);
  *number = read.negative ? -value : value;
  return true;
}

}  // namespace

CRegistryCache::CRegistryCache(const std::string& optionMode, const std::string& valueName, Codec::SealKeys* keys,
                               const Hardware::IVurnHardware* hardware, Request::Call* call)
    : optionMode_(optionMode), cacheKey_{}, keys_(keys), hardware_(hardware), call_(call) {
  if (keys_ == nullptr) {
    ownKeys_ = std::make_unique<Codec::SealKeys>(Settings::BuiltInSealParams());
    keys_ = ownKeys_.get();
  }
  const std::string key = Settings::RegistryCacheKey();
  std::memcpy(cacheKey_, key.data(), key.size() < sizeof cacheKey_ ? key.size() : sizeof cacheKey_ - 1);
  if (!valueName.empty()) sealedValueName_ = keys_->Seal(valueName, cacheKey_);
}

CRegistryCache::~CRegistryCache() = default;

bool CRegistryCache::Save(const std::string& value) const {
  if (value.empty() || sealedValueName_.empty()) return false;
  char record[kRecordBuffer];
  std::snprintf(record, sizeof record, "%d|%s", static_cast<int>(VolumeChecksum(hardware_)), value.c_str());
  return WriteRegistryString(HKEY_CURRENT_USER, MakeCacheKeyPath(optionMode_), sealedValueName_,
                             keys_->Seal(record, cacheKey_), call_);
}

std::string CRegistryCache::Load() const {
  if (sealedValueName_.empty()) return std::string();
  const std::string data = ReadRegistryString(HKEY_CURRENT_USER, MakeCacheKeyPath(optionMode_), sealedValueName_, call_);
  if (data.empty()) return std::string();
  const std::string record = keys_->Open(data, cacheKey_);
  if (record.empty()) return std::string();
  const std::size_t bar = record.find('|');
  if (bar == std::string::npos) return std::string();
  std::int64_t checksum = 0;
  if (!LeadingNumber(record.substr(0, bar), &checksum) || checksum != VolumeChecksum(hardware_)) return std::string();
  return record.substr(bar + 1);
}

}  // namespace Vurn::Options
