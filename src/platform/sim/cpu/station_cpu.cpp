#include "platform/sim/cpu/station_cpu.h"

#include "platform/sim/cpu/profile_cpu.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {
namespace {

// Four characters as CPUID returns them: the first in the lowest byte.
std::uint32_t Word(const std::string& text, std::size_t at) {
  std::uint32_t word = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t p = at + i;
    const std::uint32_t c = p < text.size() ? static_cast<unsigned char>(text[p]) : 0u;
    word |= c << (8 * i);
  }
  return word;
}

// Registered here: every station constructs its processor, so every program
// that uses a station links this file.
const ProfileSectionRegistration cpuSection("cpu", LoadCpuProfileSection);

}  // namespace

// A plausible desktop processor: "GenuineIntel", family 6, a brand string.
CpuState::CpuState() {
  leaves[0x00000000u] = {0x0000000Du, 0x756E6547u, 0x6C65746Eu, 0x49656E69u};
  leaves[0x00000001u] = {0x000306A9u, 0x02100800u, 0x7FBAE3FFu, 0xBFEBFBFFu};
  leaves[0x80000000u] = {0x80000008u, 0, 0, 0};
  // "Intel(R) Core(TM) i5-3470 CPU @ 3.20GHz" in little-endian words.
  leaves[0x80000002u] = {0x65746E49u, 0x2952286Cu, 0x726F4320u, 0x4D542865u};
  leaves[0x80000003u] = {0x35692029u, 0x3734332Du, 0x50432030u, 0x20402055u};
  leaves[0x80000004u] = {0x30322E33u, 0x007A4847u, 0, 0};
}

void CpuState::SetVendor(const std::string& vendor) {
  std::array<std::uint32_t, 4>& leaf0 = leaves[0x00000000u];
  leaf0[1] = Word(vendor, 0);  // EBX
  leaf0[3] = Word(vendor, 4);  // EDX
  leaf0[2] = Word(vendor, 8);  // ECX
}

void CpuState::SetBrand(const std::string& brand) {
  for (std::uint32_t i = 0; i < 3; ++i) {
    std::array<std::uint32_t, 4>& leaf = leaves[0x80000002u + i];
    for (std::size_t r = 0; r < 4; ++r) leaf[r] = Word(brand, 16 * i + 4 * r);
  }
  std::uint32_t& highest = leaves[0x80000000u][0];
  if (highest < 0x80000004u) highest = 0x80000004u;
}

}  // namespace Vurn::Platform::Sim
