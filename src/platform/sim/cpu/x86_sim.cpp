// The x86 instructions answered by the simulated station's processor. No
// host test may see the machine's own processor, so CPUID too comes from
// the station.
#include "platform/sim/cpu/station_cpu.h"
#include "platform/sim/libraries/station_libraries.h"
#include "platform/sim/processes/station_processes.h"
#include "platform/sim/station.h"
#include "platform/x86.h"

#include <mutex>
#include <vector>

namespace Vurn::Platform {
namespace {

constexpr std::uint32_t kBackdoorMagic = 0x564D5868u;
constexpr std::uint16_t kBackdoorPort = 0x5658u;
constexpr std::uint32_t kCommandGetVersion = 10;
constexpr std::uint32_t kCommandGetMemorySize = 20;

// The base the next read stores: the low 32 bits of the next processor's
// base where the kernel keeps one per processor.
std::uint32_t NextBase(Sim::CpuState& cpu, const std::vector<std::uint64_t>& bases, std::uint32_t single) {
  if (bases.empty()) return single;
  const std::uint64_t base = bases[cpu.nextProcessor++ % bases.size()];
  return static_cast<std::uint32_t>(base & 0xFFFFFFFFu);
}

// A privileged instruction refused in user mode faults; the fault guard
// resumes after it by changing the thread's context, which a host with
// user-mode shadow stacks does not survive.
bool Fault(Sim::Station& station) {
  if (station.processes.userShadowStacks) station.processes.hostEndedByContextCheck = true;
  return false;
}

}  // namespace

// No system call: the library knows what it was built as.
bool ProcessIsSixtyFourBit() {
  Sim::Station& station = Sim::CurrentStation();
  const std::lock_guard<std::recursive_mutex> lock(station.mutex);
  return station.libraries.sixtyFourBitHost;
}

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
  if (station.cpu.refusesDescriptorReads) return Fault(station);
  *base = NextBase(station.cpu, station.cpu.idtBases, station.cpu.idtBase);
  return true;
}

bool StoreGdt(std::uint32_t* base) {
  const Sim::SimCall call("SGDT");
  Sim::Station& station = call.station();
  if (station.cpu.refusesDescriptorReads) return Fault(station);
  *base = NextBase(station.cpu, station.cpu.gdtBases, station.cpu.gdtBase);
  return true;
}

bool StoreLdt(std::uint16_t* selector) {
  const Sim::SimCall call("SLDT");
  Sim::Station& station = call.station();
  if (station.cpu.refusesDescriptorReads) return Fault(station);
  *selector = station.cpu.ldtSelector;
  return true;
}

bool StoreTaskRegister(std::uint16_t* selector) {
  const Sim::SimCall call("STR");
  Sim::Station& station = call.station();
  if (station.cpu.refusesDescriptorReads) return Fault(station);
  *selector = station.cpu.taskRegister;
  return true;
}

bool BackdoorPortRead(CpuRegisters* regs) {
  const Sim::SimCall call("IN");
  Sim::Station& station = call.station();
  // Without a hypervisor, and for anything but its magic on its port, a
  // user-mode port read is refused.
  if (!station.cpu.backdoor || regs->eax != kBackdoorMagic || (regs->edx & 0xFFFFu) != kBackdoorPort) {
    return Fault(station);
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

}  // namespace Vurn::Platform
