// The simulated firmware-table service of kernel32.dll.
#pragma once

#include "platform/sim/firmware/api_firmware.h"

namespace Vurn::Platform::Sim {

// kernel32.dll!GetSystemFirmwareTable
UINT WINAPI SimGetSystemFirmwareTable(DWORD provider, DWORD tableId, PVOID buffer, DWORD bufferSize);

}  // namespace Vurn::Platform::Sim
