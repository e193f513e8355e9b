// QEMU: the model name of its emulated disk.
#pragma once

#include "vm/virtual_machine.h"

namespace QV::System {

class CQEmu : public IVirtualMachine {
 public:
  bool Detect() override;
};

}  // namespace QV::System
