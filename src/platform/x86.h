// x86 instructions that identify the processor or reveal a hypervisor.
// On Windows they execute for real; the privileged ones run under a fault
// guard, so that a processor or system that refuses them in user mode costs
// a false answer instead of the host process. In the host build they answer
// from the simulated station's processor.
#pragma once

#include <cstdint>

namespace Vurn::Platform {

struct CpuRegisters {
  std::uint32_t eax = 0;
  std::uint32_t ebx = 0;
  std::uint32_t ecx = 0;
  std::uint32_t edx = 0;
};

// CPUID with EAX = leaf. The sub-leaf in ECX is no parameter: none of the
// leaves read here depends on it. Every other register is preserved.
CpuRegisters CpuId(std::uint32_t leaf);

// True when this process runs 64-bit code (the 64-bit library), which only
// 64-bit Windows runs.
bool ProcessIsSixtyFourBit();

// SIDT / SGDT: the 32-bit base that follows the 16-bit limit in the stored
// descriptor-table register (bytes 2 to 5). False when refused.
bool StoreIdt(std::uint32_t* base);
bool StoreGdt(std::uint32_t* base);

// SLDT / STR: the 16-bit selector. False when refused.
bool StoreLdt(std::uint16_t* selector);
bool StoreTaskRegister(std::uint16_t* selector);

// IN EAX, DX with EAX, EBX, ECX and EDX loaded from *regs; the four
// registers after the instruction are written back to *regs. False (and
// *regs untouched) when the port read faulted, as it does in user mode on a
// machine without a hypervisor backdoor.
bool BackdoorPortRead(CpuRegisters* regs);

}  // namespace Vurn::Platform
