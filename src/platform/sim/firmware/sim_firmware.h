// The simulated firmware services, registered with the station's defaults.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "platform/sim/firmware/api_firmware.h"
#include "platform/sim/station.h"

namespace Sim {

// kernel32.dll!GetSystemFirmwareTable
UINT WINAPI SimGetSystemFirmwareTable(DWORD provider, DWORD tableId, PVOID buffer, DWORD bufferSize);

// ntdll.dll's section functions over the station's physical memory.
VOID NTAPI SimRtlInitUnicodeString(PUNICODE_STRING destination, PCWSTR source);
NTSTATUS NTAPI SimNtOpenSection(PHANDLE section, ACCESS_MASK desiredAccess, POBJECT_ATTRIBUTES attributes);
NTSTATUS NTAPI SimNtMapViewOfSection(HANDLE section, HANDLE process, PVOID* baseAddress, ULONG_PTR zeroBits,
                                     SIZE_T commitSize, PLARGE_INTEGER sectionOffset, PSIZE_T viewSize,
                                     SECTION_INHERIT inherit, ULONG allocationType, ULONG protection);
NTSTATUS NTAPI SimNtUnmapViewOfSection(HANDLE process, PVOID baseAddress);

// The "firmware" profile section.
void LoadFirmwareSection(const nlohmann::json& section, Station& station);

}  // namespace Sim
