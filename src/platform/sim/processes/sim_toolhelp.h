// The simulated toolhelp process snapshot of kernel32.dll.
#pragma once

#include "platform/sim/processes/api_process.h"

namespace Vurn::Platform::Sim {

// kernel32.dll, toolhelp
HANDLE WINAPI SimCreateToolhelp32Snapshot(DWORD flags, DWORD processId);
BOOL WINAPI SimProcess32First(HANDLE snapshot, LPPROCESSENTRY32 entry);
BOOL WINAPI SimProcess32Next(HANDLE snapshot, LPPROCESSENTRY32 entry);

}  // namespace Vurn::Platform::Sim
