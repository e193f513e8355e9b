// The simulated adapter-information service of iphlpapi.dll.
#pragma once

#include "platform/sim/network/api_network.h"

namespace Vurn::Platform::Sim {

// iphlpapi.dll!GetAdaptersInfo
DWORD WINAPI SimGetAdaptersInfo(PIP_ADAPTER_INFO adapterInfo, PULONG outBufLen);

}  // namespace Vurn::Platform::Sim
