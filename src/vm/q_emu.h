// QEMU: the model name of its emulated disk.
#pragma once

#include "vm/virtual_machine.h"

namespace Vurn::Vm {

class CQEmu : public IVirtualMachine {
 public:
  bool Detect() override;
};

}  // namespace Vurn::Vm
