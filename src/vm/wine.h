// Wine: its system library exports functions that Windows' own never has.
#pragma once

#include "vm/virtual_machine.h"

namespace Vurn::Vm {

class CWine : public IVirtualMachine {
 public:
  bool Detect() override;
};

}  // namespace Vurn::Vm
