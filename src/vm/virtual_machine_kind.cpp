#include "vm/virtual_machine_kind.h"

#include "vm/create_virtual_machine.h"
#include "vm/virtual_machine.h"

namespace Vurn::Vm {
namespace {

int DetectKind(Vurn::Request::Call* call) {
  // The catch-all kind is left out: it would answer for every station.
  static const int kOrder[] = {VmKind::VmWare, VmKind::VirtualPc, VmKind::VirtualBox, VmKind::Wine, VmKind::QEmu};
  for (int kind : kOrder) {
    if (DetectVirtualMachine(kind, call)) return kind;
  }
  return VmKind::None;
}

}  // namespace

// Detected anew on every question: a call of the library asks once and
// keeps the answer (genes/station_call.h).
int GetVirtualMachineKind(Vurn::Request::Call* call) { return DetectKind(call); }

bool IsVirtualMachine(Vurn::Request::Call* call) { return GetVirtualMachineKind(call) != VmKind::None; }

}  // namespace Vurn::Vm
