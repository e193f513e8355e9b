/*
 * Turns a kind code into a new detector object or, for a plain yes or no, into that detector's
 * single answer.
 */
#include "vm/create_virtual_machine.h"

#include "vm/q_emu.h"
#include "vm/virtual_box.h"
#include "vm/virtual_pc.h"
#include "vm/vm_general.h"
#include "vm/vm_ware.h"
#include "vm/wine.h"

namespace Vurn::Vm {

std::shared_ptr<IVirtualMachine> CreateVirtualMachine(int kind, Vurn::Request::Call* call) {
  switch (kind) {
    case VmKind::VmWare:
      return std::make_shared<CVmWare>(call);
    case VmKind::VirtualPc:
      return std::make_shared<CVirtualPC>(call);
    case VmKind::VirtualBox:
      return std::make_shared<CVirtualBox>(call);
    case VmKind::General:
      // Built without call, as Wine's is, so neither shares readings through it.
      return std::make_shared<CVmGeneral>();
    case VmKind::Wine:
      return std::make_shared<CWine>();
    case VmKind::QEmu:
      return std::make_shared<CQEmu>(call);
    default:
      return nullptr;
  }
}

bool DetectVirtualMachine(int kind, Vurn::Request::Call* call) {
  std::shared_ptr<IVirtualMachine> detector = CreateVirtualMachine(kind, call);
  // An unknown kind gives an empty pointer; testing it first keeps Detect() from being called
  // through null.
  return detector && detector->Detect();
}

}  // namespace Vurn::Vm
