// The detector of one kind of virtual machine.
#pragma once

#include <memory>

#include "vm/virtual_machine.h"

namespace QV::System {

// A new detector of the kind; empty for any other code.
std::shared_ptr<IVirtualMachine> CreateVirtualMachine(int kind);

// Creates the detector, asks it once and releases it; false for any other code.
bool DetectVirtualMachine(int kind);

}  // namespace QV::System
