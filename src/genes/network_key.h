// The station's network identity for the DNA: a digest of its MAC addresses
// (or NetBIOS identity), kept between calls and, on request, between runs.
#pragma once

#include <cstdint>
#include <string>

namespace Vurn {

class IVurnHardware;

// hardware may be null: a facade of the call's own is then made.
std::string NetworkKey(IVurnHardware* hardware, const std::string& mode, std::int32_t flags);

// Forgets the value kept for the process (tests that change the station).
void ResetNetworkKeyCache();

}  // namespace Vurn
