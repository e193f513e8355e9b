// The salt of a sealed envelope.
#pragma once

#include <cstdint>
#include <string>

namespace Vurn {

// Eight upper-case hexadecimal digits: the first output of an MT19937
// generator seeded with the low 32 bits of the time in seconds since 1970.
// Every envelope sealed within one second gets the same salt.
std::string MakeSalt();
std::string MakeSalt(std::uint32_t seconds);

}  // namespace Vurn
