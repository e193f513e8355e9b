// The station's processor: CPUID leaves and what the privileged instructions
// (descriptor tables, task register, the hypervisor backdoor port) report.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Vurn::Platform::Sim {

struct CpuState {
  // Leaf -> EAX, EBX, ECX, EDX. A leaf not listed answers zeros.
  std::map<std::uint32_t, std::array<std::uint32_t, 4>> leaves;
  std::uint32_t idtBase = 0x80B95400u;
  std::uint32_t gdtBase = 0x80B95000u;
  std::uint16_t ldtSelector = 0;
  std::uint16_t taskRegister = 0x0028;
  // A 64-bit kernel's tables, one base per processor (each processor has its
  // own IDT and GDT). When listed they stand in for idtBase and gdtBase:
  // each read runs on the next processor and stores the low 32 bits of its
  // base, which is what SIDT and SGDT leave for a 32-bit reader.
  std::vector<std::uint64_t> idtBases;
  std::vector<std::uint64_t> gdtBases;
  std::size_t nextProcessor = 0;
  // A processor may refuse these in user mode (UMIP); a refusal is a fault.
  bool refusesDescriptorReads = false;
  // The hypervisor backdoor: absent = the port read faults, as on hardware.
  // Present, it answers only the backdoor magic on the backdoor port.
  struct Backdoor {
    std::uint32_t version = 6;       // EAX after the version command
    std::uint32_t versionEbx = 0;    // EBX after it (the magic on the real one)
    std::uint32_t memorySize = 0;    // EAX after the memory-size command, MB
  };
  std::optional<Backdoor> backdoor;

  CpuState();

  // Leaf 0 EBX, EDX, ECX from a 12-character vendor text (shorter texts are
  // padded with NULs); keeps the highest standard leaf in EAX.
  void SetVendor(const std::string& vendor);
  // Leaves 0x80000002..0x80000004 from a brand text of up to 48 characters
  // (NUL padded), and the highest extended leaf raised to 0x80000004 at least.
  void SetBrand(const std::string& brand);
};

}  // namespace Vurn::Platform::Sim
