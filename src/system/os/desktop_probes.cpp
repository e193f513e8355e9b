#include "system/os/desktop_probes.h"

#include <cstring>

#include "platform/win32.h"
#include "request/request_context.h"

namespace QV::System {

bool IsRemoteSession() {
  static const Vurn::Request::Slot kRemote{"remote session"};
  return Vurn::Request::Once(kRemote, [] { return ::GetSystemMetrics(SM_REMOTESESSION) != 0; });
}

bool HasSystemBattery() {
  static const Vurn::Request::Slot kBattery{"system battery"};
  return Vurn::Request::Once(kBattery, [] {
    SYSTEM_POWER_STATUS status;
    std::memset(&status, 0, sizeof status);
    if (!::GetSystemPowerStatus(&status)) return false;
    return status.BatteryFlag != BATTERY_FLAG_NO_BATTERY;
  });
}

}  // namespace QV::System
