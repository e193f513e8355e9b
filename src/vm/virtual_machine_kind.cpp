#include "vm/virtual_machine_kind.h"

#include "request/request_context.h"
#include "vm/create_virtual_machine.h"
#include "vm/virtual_machine.h"

namespace QV::System {
namespace {

const Vurn::Request::Slot kDetectedKind{"virtual-machine kind"};

int DetectKind() {
  // The catch-all kind is left out: it would answer for every station.
  static const int kOrder[] = {VmKind::VmWare, VmKind::VirtualPc, VmKind::VirtualBox, VmKind::Wine, VmKind::QEmu};
  for (int kind : kOrder) {
    if (DetectVirtualMachine(kind)) return kind;
  }
  return VmKind::None;
}

}  // namespace

// Detected once per call of the library.
int GetVirtualMachineKind() { return Vurn::Request::Once(kDetectedKind, DetectKind); }

bool IsVirtualMachine() { return GetVirtualMachineKind() != VmKind::None; }

}  // namespace QV::System
