// The model name of the first physical drive, as QEMU's emulated disk names
// itself there.
#pragma once

#include "request/request_context.h"

namespace Vurn::Vm {

// The first 38 characters of the 40-character model field of the first
// physical drive's IDENTIFY block, as the drive stores them (high byte of
// each word first, blanks kept), into model, whose 40 bytes are zeroed
// first. False when the drive cannot be opened or refuses the request.
// Within a call (call not null) the drive is opened once, for the disk
// serial's readers too.
constexpr unsigned kDrive0ModelSize = 40;
bool ReadDrive0Model(char (&model)[kDrive0ModelSize], Vurn::Request::Call* call = nullptr);

}  // namespace Vurn::Vm
