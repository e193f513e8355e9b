// Which kind of virtual machine the station runs in, if any.
#pragma once

namespace QV::System {

// The detectors of kinds 1, 2, 3, 5 and 6 in this order, up to the first
// that recognises its environment (later ones are not run).
bool IsVirtualMachine();
// The kind code of that first detector, or 0.
int GetVirtualMachineKind();

}  // namespace QV::System
