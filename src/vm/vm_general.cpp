/*
 * Answers yes unconditionally, without reading anything from the station.
 */
#include "vm/vm_general.h"

namespace Vurn::Vm {

bool CVmGeneral::Detect() { return true; }

}  // namespace Vurn::Vm
