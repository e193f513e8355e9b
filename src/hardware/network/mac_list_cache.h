// A process-wide MAC list: a character array of fixed size that keeps the
// first non-empty list of the process. The list holds whole addresses only;
// an address that would pass the text limit is left out, never cut.
//
// Two threads that ask for a list for the first time at once are serialised
// by the cache's mutex: the first computes and stores the list while the
// other waits, then finds it filled.
#pragma once

#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace QV::Hardware {

template <std::size_t Bytes, std::size_t Limit>
class MacListCache {
  static_assert(Limit < Bytes, "room for the terminating NUL");

 public:
  static constexpr std::size_t kLimit = Limit;

  // Held while a list is looked up and, on a miss, computed.
  std::mutex& Mutex() { return mutex_; }

  bool Filled() const { return text_[0] != '\0'; }
  std::string Text() const { return std::string(text_); }
  void Clear() { std::memset(text_, 0, sizeof text_); }

  // Replaces the text with the addresses in order, as many whole ones as the
  // limit allows; an empty list leaves the cache empty.
  void Store(const std::vector<std::string>& addresses) {
    Clear();
    std::size_t used = 0;
    for (const std::string& address : addresses) {
      if (address.size() > Limit - used) break;
      std::memcpy(text_ + used, address.data(), address.size());
      used += address.size();
    }
  }

 private:
  std::mutex mutex_;
  char text_[Bytes] = {};
};

// 404 characters: 23 whole addresses.
using AdapterListCache = MacListCache<408, 404>;
// 199 characters: 11 whole addresses.
using NetBiosListCache = MacListCache<200, 199>;

AdapterListCache& TheAdapterListCache();
NetBiosListCache& TheNetBiosListCache();

// Forgets both kept lists (tests that change the station).
void ResetMacListCaches();

}  // namespace QV::Hardware
