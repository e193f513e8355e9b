// The desktop: the remote-desktop session and the system battery. A refused
// call gives false.
#pragma once

namespace Vurn::System {

bool IsRemoteSession();

// True unless the power status is refused or reports no system battery; a
// status of "unknown" counts as a battery.
bool HasSystemBattery();

}  // namespace Vurn::System
