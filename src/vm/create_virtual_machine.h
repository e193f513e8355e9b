// The detector of one kind of virtual machine.
#pragma once

#include <memory>

#include "request/request_context.h"
#include "vm/virtual_machine.h"

namespace Vurn::Vm {

// A new detector of the kind; empty for any other code. Within a call (call
// not null) the detectors share what the call's collectors read.
std::shared_ptr<IVirtualMachine> CreateVirtualMachine(int kind, Vurn::Request::Call* call = nullptr);

// Creates the detector, asks it once and releases it; false for any other code.
bool DetectVirtualMachine(int kind, Vurn::Request::Call* call = nullptr);

}  // namespace Vurn::Vm
