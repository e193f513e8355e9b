// The station key: 8 upper-case hexadecimal digits derived from the computer
// name and the system volume's serial number. It is the first gene and the
// key under which the library seals what it keeps on the machine, so such
// values do not open on another machine or after the computer is renamed.
#pragma once

#include <cstdint>
#include <string>

namespace Vurn {

class IVurnHardware;

// hardware may be null: a facade of the call's own is then made. The last
// key is kept (sealed) with its flags; it is reused only when flags equal
// the kept flags and have bit 0x04 set, otherwise the key is computed anew.
std::string StationKey(IVurnHardware* hardware, std::int32_t flags);

// Forgets the kept key (tests that change the station).
void ResetStationKeyCache();

}  // namespace Vurn
