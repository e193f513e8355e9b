// VirtualBox: the BIOS strings its firmware leaves in the registry, and the
// adapter block it gives its machines.
#pragma once

#include "vm/virtual_machine.h"

namespace QV::System {

class CVirtualBox : public IVirtualMachine {
 public:
  bool Detect() override;
};

}  // namespace QV::System
