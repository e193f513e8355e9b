// One text kept between runs under the current user's
// "Software\ZiReveza\<option mode>", sealed with the registry-cache key and
// bound to the machine by the checksum of the system volume's serial number: a
// value that does not open, or was saved on another volume, reads as absent.
#pragma once

#include <memory>
#include <string>

#include "request/request_context.h"

namespace Vurn::Hardware {
class IVurnHardware;
}

namespace Vurn::Codec {
class SealKeys;
}

namespace Vurn::Options {

class CRegistryCache {
 public:
  // An empty value name makes a cache that never reads or writes. keys and
  // hardware, when given, are the call's and must outlive the cache; without
  // them the cache makes its own keys and reads the volume serial itself.
  CRegistryCache(const std::string& optionMode, const std::string& valueName, Codec::SealKeys* keys = nullptr,
                 const Hardware::IVurnHardware* hardware = nullptr, Request::Call* call = nullptr);
  ~CRegistryCache();

  // The cached value, or the empty string.
  std::string Load() const;
  // Stores "<checksum>|<value>", cut to 99 characters. False for an empty
  // value, a cache without a value name, or a failed write.
  bool Save(const std::string& value) const;

 private:
  std::string sealedValueName_;
  std::string optionMode_;
  char cacheKey_[20];
  std::unique_ptr<Codec::SealKeys> ownKeys_;
  Codec::SealKeys* keys_;
  const Hardware::IVurnHardware* hardware_;
  Request::Call* call_;
};

}  // namespace Vurn::Options
