// QEMU: the model name of its emulated disk.
#pragma once

#include "vm/virtual_machine.h"

namespace QV::System {

class CQEmu : public IVirtualMachine {
 public:
  bool Detect() override;
};

// The first 38 characters of the 40-character model field of the first
// physical drive's IDENTIFY block, as the drive stores them (high byte of
// each word first, blanks kept), into model, whose 40 bytes are zeroed
// first. False when the drive cannot be opened or refuses the request.
constexpr unsigned kDrive0ModelSize = 40;
bool ReadDrive0Model(char (&model)[kDrive0ModelSize]);

}  // namespace QV::System
