// The catch-all detector: recognises every station. The aggregates never
// ask it.
#pragma once

#include "vm/virtual_machine.h"

namespace Vurn::Vm {

class CVmGeneral : public IVirtualMachine {
 public:
  bool Detect() override;
};

}  // namespace Vurn::Vm
