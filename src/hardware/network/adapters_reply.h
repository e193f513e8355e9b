// Reads the reply of GetAdaptersInfo: a linked list of IP_ADAPTER_INFO
// entries inside the caller's buffer.
#pragma once

#include <cstddef>
#include <vector>

#include "hardware/network/adapter_record.h"
#include "hardware/network/network_adapters_info_filter.h"

namespace QV::Hardware {

// The Ethernet entries (type 6) that the filter (may be null) keeps, in list
// order. Only entries lying wholly inside the reply are read, and no more
// entries than the reply can hold, so a damaged link cannot lead the walk
// out of the buffer or around in a circle.
std::vector<AdapterRecord> ReadAdaptersReply(const unsigned char* reply, std::size_t size,
                                             const INetworkAdaptersInfoFilter* filter);

}  // namespace QV::Hardware
