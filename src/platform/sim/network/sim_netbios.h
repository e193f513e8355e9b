// The simulated NetBIOS service of netapi32.dll.
#pragma once

#include "platform/sim/network/api_network.h"

namespace Vurn::Platform::Sim {

// netapi32.dll!Netbios
UCHAR APIENTRY SimNetbios(PNCB ncb);

}  // namespace Vurn::Platform::Sim
