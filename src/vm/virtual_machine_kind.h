// Which kind of virtual machine the station runs in, if any.
#pragma once

#include "request/request_context.h"

namespace Vurn::Vm {

// The detectors of kinds 1, 2, 3, 5 and 6 in this order, up to the first
// that recognises its environment (later ones are not run).
// Within a call (call not null) they share what the call's collectors read.
bool IsVirtualMachine(Vurn::Request::Call* call = nullptr);
// The kind code of that first detector, or 0.
int GetVirtualMachineKind(Vurn::Request::Call* call = nullptr);

}  // namespace Vurn::Vm
