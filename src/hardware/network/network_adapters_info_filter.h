// Decides which adapters of the adapter-information service a list leaves
// out. A filter is lent to the enumeration, never owned by it, so it is never
// destroyed through this interface.
#pragma once

#include "platform/win32.h"

namespace QV::Hardware {

class INetworkAdaptersInfoFilter {
 public:
  // True: the adapter is left out.
  virtual bool Exclude(const IP_ADAPTER_INFO& adapter) const = 0;

 protected:
  ~INetworkAdaptersInfoFilter() = default;
};

// Leaves out virtual-machine vendors, dial-up pseudo adapters and addresses
// with an all-zero prefix.
class CNetworkAdaptersInfoFilter : public INetworkAdaptersInfoFilter {
 public:
  bool Exclude(const IP_ADAPTER_INFO& adapter) const override;
};

}  // namespace QV::Hardware
