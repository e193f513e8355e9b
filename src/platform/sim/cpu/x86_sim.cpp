// The x86 instructions answered by the simulated station's processor. No
// host test may see the machine's own processor, so CPUID too comes from
// the station.
#include "platform/sim/cpu/station_cpu.h"
#include "platform/sim/station.h"
#include "platform/x86.h"

namespace QV::Platform {
namespace {

constexpr std::uint32_t kBackdoorMagic = 0x564D5868u;
constexpr std::uint16_t kBackdoorPort = 0x5658u;
constexpr std::uint32_t kCommandGetVersion = 10;
constexpr std::uint32_t kCommandGetMemorySize = 20;

}  // namespace

CpuRegisters CpuId(std::uint32_t leaf) {
  const Sim::SimCall call("CPUID");
  Sim::Station& station = call.station();
  CpuRegisters regs;
  auto it = station.cpu.leaves.find(leaf);
  if (it != station.cpu.leaves.end()) {
    regs.eax = it->second[0];
    regs.ebx = it->second[1];
    regs.ecx = it->second[2];
    regs.edx = it->second[3];
  }
  return regs;
}

bool StoreIdt(std::uint32_t* base) {
  const Sim::SimCall call("SIDT");
  Sim::Station& station = call.station();
  if (station.cpu.refusesDescriptorReads) return false;
  *base = station.cpu.idtBase;
  return true;
}

bool StoreGdt(std::uint32_t* base) {
  const Sim::SimCall call("SGDT");
  Sim::Station& station = call.station();
  if (station.cpu.refusesDescriptorReads) return false;
  *base = station.cpu.gdtBase;
  return true;
}

bool StoreLdt(std::uint16_t* selector) {
  const Sim::SimCall call("SLDT");
  Sim::Station& station = call.station();
  if (station.cpu.refusesDescriptorReads) return false;
  *selector = station.cpu.ldtSelector;
  return true;
}

bool StoreTaskRegister(std::uint16_t* selector) {
  const Sim::SimCall call("STR");
  Sim::Station& station = call.station();
  if (station.cpu.refusesDescriptorReads) return false;
  *selector = station.cpu.taskRegister;
  return true;
}

bool BackdoorPortRead(CpuRegisters* regs) {
  const Sim::SimCall call("IN");
  Sim::Station& station = call.station();
  // Without a hypervisor, and for anything but its magic on its port, a
  // user-mode port read is refused.
  if (!station.cpu.backdoor || regs->eax != kBackdoorMagic || (regs->edx & 0xFFFFu) != kBackdoorPort) {
    return false;
  }
  const Sim::CpuState::Backdoor& backdoor = *station.cpu.backdoor;
  switch (regs->ecx) {
    case kCommandGetVersion:
      regs->eax = backdoor.version;
      regs->ebx = backdoor.versionEbx;
      break;
    case kCommandGetMemorySize:
      regs->eax = backdoor.memorySize;
      break;
    default:
      break;
  }
  return true;
}

}  // namespace QV::Platform
