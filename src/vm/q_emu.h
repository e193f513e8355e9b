// QEMU: the model name of its emulated disk.
#pragma once

#include "request/request_context.h"
#include "vm/virtual_machine.h"

namespace Vurn::Vm {

class CQEmu : public IVirtualMachine {
 public:
  // Within a call (call not null) the drive is opened once, also for the
  // disk serial.
  explicit CQEmu(Vurn::Request::Call* call = nullptr) : call_(call) {}
  bool Detect() override;

 private:
  Vurn::Request::Call* call_;
};

}  // namespace Vurn::Vm
