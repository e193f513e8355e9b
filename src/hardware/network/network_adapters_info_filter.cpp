/*
 * Passes the adapter's address to IsExcludedAddress, whose answer alone decides the exclusion.
 */
#include "hardware/network/network_adapters_info_filter.h"

#include "hardware/network/mac_address.h"

namespace QV::Hardware {

bool CNetworkAdaptersInfoFilter::Exclude(const IP_ADAPTER_INFO& adapter) const {
  return IsExcludedAddress(adapter.Address);
}

}  // namespace QV::Hardware
