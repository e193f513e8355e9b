/*
 * Recognises QEMU by the model name of the first physical drive, compared without regard to case.
 */
#include "vm/q_emu.h"

#include <cstring>
#include <string>

#include "codec/ascii_lower.h"
#include "vm/read_drive0_model.h"

namespace Vurn::Vm {

bool CQEmu::Detect() {
  char model[kDrive0ModelSize];
  if (!ReadDrive0Model(model, call_)) return false;
  // The length stops at the first NUL, so the zeroed tail stays out of the text.
  const std::string text = Codec::LowerAscii(std::string(model, strnlen(model, sizeof model)));
  return text.find("qemu harddisk") != std::string::npos;
}

}  // namespace Vurn::Vm
