// The salt of a sealed envelope.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace Vurn::Codec {

// Eight upper-case hexadecimal digits: the first output of an MT19937
// generator seeded with the given seconds. Every envelope sealed within one
// second gets the same salt.
std::string MakeSalt(std::uint32_t seconds);

// The seconds a salt is made from: the low 32 bits of a time in seconds
// since 1970. The codec reads no clock of its own; its callers pass the time
// of the one clock tests can fix.
inline std::uint32_t SaltSeconds(std::time_t time) {
  return static_cast<std::uint32_t>(static_cast<unsigned long long>(time) & 0xFFFFFFFFull);
}

}  // namespace Vurn::Codec
