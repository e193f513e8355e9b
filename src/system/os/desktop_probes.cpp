/*
 * Asks Win32 two separate yes-or-no questions about the session and the power supply; neither
 * answer is cached between calls.
 */
#include "system/os/desktop_probes.h"

#include <cstring>

#include "platform/win32.h"

namespace Vurn::System {

bool IsRemoteSession() {
  return ::GetSystemMetrics(SM_REMOTESESSION) != 0;
}

bool HasSystemBattery() {
  SYSTEM_POWER_STATUS status;
  std::memset(&status, 0, sizeof status);
  if (!::GetSystemPowerStatus(&status)) return false;
  return status.BatteryFlag != BATTERY_FLAG_NO_BATTERY;
}

}  // namespace Vurn::System
