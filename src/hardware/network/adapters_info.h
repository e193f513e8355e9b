// Enumerates the station's Ethernet adapters through the adapter-information
// service of "Iphlpapi.dll", loaded for the enumeration and released after;
// within one call of the library the service is asked once.
#pragma once

#include <vector>

#include "hardware/network/adapter_record.h"
#include "hardware/network/network_adapters_info_filter.h"

namespace QV::Hardware {

class CAdaptersInfo {
 public:
  // The filter (may be null: keep every Ethernet adapter) is lent, not owned.
  explicit CAdaptersInfo(const INetworkAdaptersInfoFilter* filter);
  virtual ~CAdaptersInfo();
  CAdaptersInfo(const CAdaptersInfo&) = delete;
  CAdaptersInfo& operator=(const CAdaptersInfo&) = delete;

  // Enumerates (afresh outside a call); true when at least one adapter was
  // recorded. The records are sorted by descending address.
  virtual bool Collect();

  // Collects and gives the records, or null when there are none.
  const std::vector<AdapterRecord>* Adapters();

 private:
  const INetworkAdaptersInfoFilter* filter_;
  std::vector<AdapterRecord> adapters_;
};

}  // namespace QV::Hardware
