// The simulated version functions of version.dll over the station's files.
#pragma once

#include "platform/sim/processes/api_process.h"

namespace Vurn::Platform::Sim {

// version.dll
DWORD WINAPI SimGetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle);
BOOL WINAPI SimGetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD size, LPVOID data);
BOOL WINAPI SimVerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length);

}  // namespace Vurn::Platform::Sim
