/*
 * Answers from a shared cache and enumerates the filtered adapters only while that cache reports
 * itself unfilled.
 */
#include "hardware/network/adapter_mac_list.h"

#include <mutex>

#include "hardware/network/adapters_info.h"
#include "hardware/network/mac_list_cache.h"

namespace QV::Hardware {

std::string GetAdapterMacList(Vurn::Request::Call* call) {
  AdapterListCache& cache = TheAdapterListCache();
  // Held through the enumeration too, so threads arriving together take turns and the later ones
  // can use what the first stored.
  std::lock_guard<std::mutex> lock(cache.Mutex());
  if (cache.Filled()) return cache.Text();

  CNetworkAdaptersInfoFilter filter;
  CAdaptersInfo info(&filter, call);
  std::vector<std::string> addresses;
  if (const std::vector<AdapterRecord>* records = info.Adapters()) {
    for (const AdapterRecord& record : *records) addresses.emplace_back(record.macText);
  }
  cache.Store(addresses);
  return cache.Text();
}

}  // namespace QV::Hardware
