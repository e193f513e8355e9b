// The station's MAC lists: addresses as "00:1A:2B:3C:4D:5E", concatenated
// without separator, greatest first. The current addresses come from the
// adapter-information service, or from NetBIOS adapter status on Windows NT
// 4.0, each kept for the process; the burned-in addresses from the adapters'
// drivers, asked afresh.
#pragma once

#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "request/request_context.h"

namespace Vurn::Hardware {

// A process-wide MAC list: a character array of fixed size that keeps the
// first non-empty list of the process. The list holds whole addresses only;
// an address that would pass the text limit is left out, never cut.
//
// Two threads that ask for a list for the first time at once are serialised
// by the cache's mutex: the first computes and stores the list while the
// other waits, then finds it filled.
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

// The current-address MAC list of the adapter-information service, in the
// form of mac_list_text.h.
// Always filtered; the first non-empty answer is kept for the process.
std::string GetAdapterMacList(Vurn::Request::Call* call = nullptr);

// The current-address MAC list of NetBIOS adapter status, in the form of
// mac_list_text.h.
// One address per LANA number; the first non-empty answer is kept for the
// process, whatever `filtered` was.
std::string GetNetBiosMacList(bool filtered, Vurn::Request::Call* call = nullptr);

// The station's current-address MAC list: addresses as "00:1A:2B:3C:4D:5E",
// concatenated without separator, greatest first.
// NetBIOS adapter status on Windows NT 4.0, the adapter-information service
// everywhere else. The plain form asks the running system's family code.
// Within a call (call not null) the libraries are loaded once.
std::string GetMacListText(bool filtered, Vurn::Request::Call* call = nullptr);
std::string GetMacListText(bool filtered, int osFamily, Vurn::Request::Call* call = nullptr);

// The adapters' burned-in MAC addresses, in the form of mac_list_text.h.
// In the order of the adapters' current addresses; asked afresh on every
// question (the library loaded once per call, call not null).
std::string GetPermanentMacListText(bool filtered, Vurn::Request::Call* call = nullptr);

}  // namespace Vurn::Hardware
