// The simulated process services of psapi.dll.
#pragma once

#include "platform/sim/processes/api_process.h"

namespace Vurn::Platform::Sim {

// psapi.dll
BOOL WINAPI SimEnumProcesses(DWORD* processIds, DWORD size, DWORD* bytesReturned);
// Succeeds only with a null module, which asks for the process's own image.
DWORD WINAPI SimGetModuleFileNameExA(HANDLE process, HMODULE module, LPSTR fileName, DWORD size);
// Accepts only the pseudo-handle -1 for process and a length of exactly sizeof(DWORD).
BOOL WINAPI SimGetProcessMitigationPolicy(HANDLE process, int policy, PVOID buffer, SIZE_T length);
BOOL WINAPI SimQueryFullProcessImageNameA(HANDLE process, DWORD flags, LPSTR exeName, PDWORD size);

}  // namespace Vurn::Platform::Sim
