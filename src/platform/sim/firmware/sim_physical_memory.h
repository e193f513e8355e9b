// The simulated "\Device\PhysicalMemory" section of ntdll.dll over the
// station's firmware.
#pragma once

#include "platform/sim/firmware/api_firmware.h"

namespace Vurn::Platform::Sim {

// ntdll.dll's section functions over the station's physical memory.
VOID NTAPI SimRtlInitUnicodeString(PUNICODE_STRING destination, PCWSTR source);
NTSTATUS NTAPI SimNtOpenSection(PHANDLE section, ACCESS_MASK desiredAccess, POBJECT_ATTRIBUTES attributes);
NTSTATUS NTAPI SimNtMapViewOfSection(HANDLE section, HANDLE process, PVOID* baseAddress, ULONG_PTR zeroBits,
                                     SIZE_T commitSize, PLARGE_INTEGER sectionOffset, PSIZE_T viewSize,
                                     SECTION_INHERIT inherit, ULONG allocationType, ULONG protection);
NTSTATUS NTAPI SimNtUnmapViewOfSection(HANDLE process, PVOID baseAddress);

}  // namespace Vurn::Platform::Sim
