// The station's network adapters (IP Helper, NetBIOS, NDIS).
#pragma once

namespace Sim {

struct NetworkState {};

}  // namespace Sim
