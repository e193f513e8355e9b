#include "vm/vm_general.h"

namespace QV::System {

bool CVmGeneral::Detect() { return true; }

}  // namespace QV::System
