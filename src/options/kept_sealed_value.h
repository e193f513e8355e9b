// The last value the process computed with some flags, held sealed under the
// memory-cache key so that it never sits in memory as plain text. It is
// handed out again only when it is asked for with the same flags and those
// have the reuse bit set; otherwise it is computed anew and kept in its
// place. The station key and the network key each keep one.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "codec/seal_key.h"
#include "settings/settings.h"

namespace Vurn::Options {

class KeptSealedValue {
 public:
  template <typename Compute>
  std::string Get(Codec::SealKeys& keys, std::int32_t flags, std::int32_t reuseBit, Compute&& compute) {
    const std::string cacheKey = Settings::MemoryCacheKey();
    std::lock_guard<std::mutex> lock(mutex_);
    const bool reuse = !sealed_.empty() && flags == flags_ && (flags & reuseBit) != 0;
    if (!reuse) {
      flags_ = flags;
      sealed_ = keys.Seal(compute(), cacheKey);
    }
    return keys.Open(sealed_, cacheKey);
  }

  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    sealed_.clear();
    flags_ = 0;
  }

 private:
  std::mutex mutex_;
  std::string sealed_;
  std::int32_t flags_ = 0;
};

}  // namespace Vurn::Options
