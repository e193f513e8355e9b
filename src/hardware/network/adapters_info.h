// Enumerates the station's Ethernet adapters through the adapter-information
// service of "Iphlpapi.dll", loaded for the enumeration and released after.
#pragma once

#include <vector>

#include "hardware/network/adapter_record.h"
#include "hardware/network/network_adapters_info_filter.h"
#include "request/request_context.h"

namespace QV::Hardware {

class CAdaptersInfo {
 public:
  // The filter (may be null: keep every Ethernet adapter) is lent, not owned.
  // Within a call (call not null) the library is loaded once.
  explicit CAdaptersInfo(const INetworkAdaptersInfoFilter* filter, Vurn::Request::Call* call = nullptr);
  virtual ~CAdaptersInfo();
  CAdaptersInfo(const CAdaptersInfo&) = delete;
  CAdaptersInfo& operator=(const CAdaptersInfo&) = delete;

  // Enumerates afresh; true when at least one adapter was recorded. The
  // records are sorted by descending address.
  virtual bool Collect();

  // Collects and gives the records, or null when there are none.
  const std::vector<AdapterRecord>* Adapters();

 private:
  const INetworkAdaptersInfoFilter* filter_;
  Vurn::Request::Call* call_;
  std::vector<AdapterRecord> adapters_;
};

}  // namespace QV::Hardware
