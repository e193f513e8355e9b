// The station key: 8 upper-case hexadecimal digits derived from the computer
// name and the system volume's serial number. It is the first gene and the
// key under which the library seals what it keeps on the machine, so such
// values do not open on another machine or after the computer is renamed.
#pragma once

#include <cstdint>
#include <string>

namespace Vurn::Hardware {
class IVurnHardware;
}

namespace Vurn::Codec {
class SealKeys;
}

namespace Vurn::Options {

// Set in flags: the key kept from the last computation with the same flags
// is handed out again instead of computing it anew.
constexpr std::int32_t kReuseKeptStationKey = 0x04;

// The key of the station that hardware describes. The last key is kept
// (sealed under keys) with its flags; it is reused only when flags equal the
// kept flags and have kReuseKeptStationKey set, otherwise it is computed anew.
std::string StationKey(Hardware::IVurnHardware& hardware, Codec::SealKeys& keys, std::int32_t flags);

// The key of this station as it is now, for tools and tests outside a call
// of the library: its own facade and keys.
std::string CurrentStationKey();

// Forgets the kept key (tests that change the station).
void ResetStationKeyCache();

}  // namespace Vurn::Options
