// The station's computer name.
#pragma once

#include <string>

namespace Vurn::System {

// The computer name, or empty (also when it needs more than 16 bytes or the
// system refuses the call).
std::string GetComputerNameText();

}  // namespace Vurn::System
