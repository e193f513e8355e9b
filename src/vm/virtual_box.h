// VirtualBox: the BIOS strings its firmware leaves in the registry, and the
// adapter block it gives its machines.
#pragma once

#include "request/request_context.h"
#include "vm/virtual_machine.h"

namespace Vurn::Vm {

class CVirtualBox : public IVirtualMachine {
 public:
  // Within a call (call not null) the registry and the adapters are read once.
  explicit CVirtualBox(Vurn::Request::Call* call = nullptr) : call_(call) {}
  bool Detect() override;

 private:
  Vurn::Request::Call* call_;
};

}  // namespace Vurn::Vm
