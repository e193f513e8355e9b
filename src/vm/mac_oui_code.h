// The vendor block of a MAC list that holds exactly one address, as the
// virtual-machine detectors compare it.
#pragma once

#include <cstdint>
#include <string>

namespace Vurn::Vm {

// For a text of exactly 17 characters ("00:0C:29:AA:BB:CC"): its octets at
// characters 6-7, 3-4 and 0-1 followed by "00", read as one hexadecimal
// number, so the first octet lands in bits 8-15, the second in 16-23 and
// the third in 24-31 (00:0C:29 gives 0x290C0000). Any other length, or a
// non-hexadecimal character among those six, gives 0.
std::uint32_t MacOuiCode(const std::string& macListText);

// The vendor codes the detectors look for.
namespace MacOui {
constexpr std::uint32_t VmWareGenerated = 0x290C0000u;  // 00:0C:29
constexpr std::uint32_t VmWareStatic = 0x56500000u;     // 00:50:56
constexpr std::uint32_t VmWareLegacy = 0x69050000u;     // 00:05:69
constexpr std::uint32_t VirtualBox = 0x27000800u;       // 08:00:27
}  // namespace MacOui

}  // namespace Vurn::Vm
