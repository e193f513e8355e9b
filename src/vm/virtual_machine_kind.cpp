#include "vm/virtual_machine_kind.h"

#include "vm/create_virtual_machine.h"
#include "vm/virtual_machine.h"

namespace QV::System {

int GetVirtualMachineKind() {
  // The catch-all kind is left out: it would answer for every station.
  static const int kOrder[] = {VmKind::VmWare, VmKind::VirtualPc, VmKind::VirtualBox, VmKind::Wine, VmKind::QEmu};
  for (int kind : kOrder) {
    if (DetectVirtualMachine(kind)) return kind;
  }
  return VmKind::None;
}

bool IsVirtualMachine() { return GetVirtualMachineKind() != VmKind::None; }

}  // namespace QV::System
