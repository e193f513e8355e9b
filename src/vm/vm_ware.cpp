#include "vm/vm_ware.h"

#include <cstdint>

#include "codec/text.h"
#include "hardware/network/mac_lists.h"
#include "platform/x86.h"
#include "request/call_platform.h"

namespace Vurn::Vm {
namespace {

constexpr std::uint32_t kBackdoorMagic = 0x564D5868u;  // "VMXh"
constexpr std::uint16_t kBackdoorPort = 0x5658u;       // "VX"
constexpr std::uint32_t kGetVersion = 10;
constexpr std::uint32_t kGetMemorySize = 20;

// Descriptor tables that a hypervisor relocates for its guest lie in the
// top 16 MB of the address space.
bool BaseIsHigh(std::uint32_t base) { return (base & 0xFF000000u) == 0xFF000000u; }

// The four descriptor-table traces were read off 32-bit Windows. A 64-bit
// kernel keeps its tables at 64-bit addresses, of which a reader keeps the
// low 32 bits, and gives each processor tables of its own: the top byte is
// then a matter of the boot and of the processor the thread runs on, and
// the selectors follow other rules. So on 64-bit Windows (the 64-bit
// library, or the 32-bit one under WoW64) the four tests do not hold, and
// their instructions are not run.
bool DescriptorTablesTell(Request::Call* call) {
  return !Platform::ProcessIsSixtyFourBit() && !Request::ProcessIsWow64(call);
}

// The instructions below fault on a physical machine, and the fault guard
// resumes after them by changing the thread's context, which a host with
// user-mode shadow stacks does not survive: there they are not run, and
// their tests do not hold.
bool GuardedInstructionsRun(Request::Call* call) { return !Request::UserShadowStacksOn(call); }

bool DescriptorTablesRead(Request::Call* call) {
  return DescriptorTablesTell(call) && GuardedInstructionsRun(call);
}

Platform::CpuRegisters BackdoorRequest(std::uint32_t command) {
  Platform::CpuRegisters regs;
  regs.eax = kBackdoorMagic;
  regs.ebx = 0;
  regs.ecx = command;
  regs.edx = kBackdoorPort;
  return regs;
}

using Test = bool (VmWareTraces::*)() const;
struct NamedTest {
  const char* name;
  Test test;
};

constexpr NamedTest kTests[] = {
    {"backdoor_version", &VmWareTraces::BackdoorVersionAnswers},
    {"idt_base", &VmWareTraces::IdtBaseIsHigh},
    {"gdt_base", &VmWareTraces::GdtBaseIsHigh},
    {"ldt_selector", &VmWareTraces::LdtSelectorIsSet},
    {"backdoor_memory_size", &VmWareTraces::BackdoorMemorySizeAnswers},
    {"task_register", &VmWareTraces::TaskRegisterIs4000},
    {"smbios_manufacturer", &VmWareTraces::SmbiosManufacturerIsVmWare},
    {"mac_vendor", &VmWareTraces::MacVendorIsVmWare},
    {"smbios_product", &VmWareTraces::SmbiosProductIsVmWare},
};

}  // namespace

VmWareTraces::VmWareTraces(Request::Call* call) : call_(call) { dmi_.Load(call); }

bool VmWareTraces::AnyHolds() const {
  for (const NamedTest& t : kTests) {
    if ((this->*t.test)()) return true;
  }
  return false;
}

NamedAnswers VmWareTraces::Answers() const {
  NamedAnswers results;
  for (const NamedTest& t : kTests) results.emplace_back(t.name, (this->*t.test)());
  return results;
}

// A refused instruction (a fault on a physical machine) is a plain "no".
bool VmWareTraces::BackdoorVersionAnswers() const {
  Platform::CpuRegisters regs = BackdoorRequest(kGetVersion);
  return GuardedInstructionsRun(call_) && Platform::BackdoorPortRead(&regs) && regs.ebx == kBackdoorMagic;
}

bool VmWareTraces::IdtBaseIsHigh() const {
  std::uint32_t base = 0;
  return DescriptorTablesRead(call_) && Platform::StoreIdt(&base) && BaseIsHigh(base);
}

bool VmWareTraces::GdtBaseIsHigh() const {
  std::uint32_t base = 0;
  return DescriptorTablesRead(call_) && Platform::StoreGdt(&base) && BaseIsHigh(base);
}

bool VmWareTraces::LdtSelectorIsSet() const {
  std::uint16_t selector = 0;
  return DescriptorTablesRead(call_) && Platform::StoreLdt(&selector) && (selector & 0x00FFu) != 0 &&
         (selector & 0xFF00u) != 0;
}

bool VmWareTraces::BackdoorMemorySizeAnswers() const {
  Platform::CpuRegisters regs = BackdoorRequest(kGetMemorySize);
  return GuardedInstructionsRun(call_) && Platform::BackdoorPortRead(&regs) && regs.eax != 0;
}

bool VmWareTraces::TaskRegisterIs4000() const {
  std::uint16_t selector = 0;
  return DescriptorTablesRead(call_) && Platform::StoreTaskRegister(&selector) && selector == 0x4000u;
}

bool VmWareTraces::SmbiosManufacturerIsVmWare() const {
  return Codec::LowerAscii(dmi_.GetSystemManufacturer()) == "vmware, inc.";
}

bool VmWareTraces::MacVendorIsVmWare() const {
  const std::uint32_t code = MacOuiCode(Hardware::GetMacListText(false, call_));
  return code == MacOui::VmWareGenerated || code == MacOui::VmWareStatic || code == MacOui::VmWareLegacy;
}

bool VmWareTraces::SmbiosProductIsVmWare() const {
  return Codec::LowerAscii(dmi_.GetSystemProductName()) == "vmware virtual platform";
}

NamedAnswers VmWareTestResults() { return VmWareTraces().Answers(); }

}  // namespace Vurn::Vm
