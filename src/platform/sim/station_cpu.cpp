#include "platform/sim/station_cpu.h"

namespace Sim {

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

}  // namespace Sim
