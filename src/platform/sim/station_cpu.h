// The station's processor: CPUID leaves and what the privileged instructions
// (descriptor tables, task register, the hypervisor backdoor port) report.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>

namespace Sim {

struct CpuState {
  // Leaf -> EAX, EBX, ECX, EDX. A leaf not listed answers zeros.
  std::map<std::uint32_t, std::array<std::uint32_t, 4>> leaves;
  std::uint32_t idtBase = 0x80B95400u;
  std::uint32_t gdtBase = 0x80B95000u;
  std::uint16_t ldtSelector = 0;
  std::uint16_t taskRegister = 0x0028;
  // A processor may refuse these in user mode (UMIP); a refusal is a fault.
  bool refusesDescriptorReads = false;
  // The hypervisor backdoor: absent = the port read faults, as on hardware.
  struct Backdoor {
    std::uint32_t versionEbx = 0;
    std::uint32_t memorySize = 0;
  };
  std::optional<Backdoor> backdoor;

  CpuState();
};

}  // namespace Sim
