// The default station's SMBIOS table, and the registration of the simulated
// firmware services beside it, so that they are linked whenever a station is.
#include "platform/sim/firmware/station_firmware.h"

#include "platform/sim/firmware/sim_firmware.h"

namespace Sim {

FirmwareState::FirmwareState() : smbiosTable(BuildSmbiosTable(MakeSmbiosStructures(SmbiosDescription{}))) {}

namespace {

// Exports are handed out as FARPROC, as GetProcAddress returns them.
template <typename F>
FARPROC AsFarProc(F function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

const ProfileSectionRegistration kFirmwareSection("firmware", &LoadFirmwareSection);
const ExportRegistration kGetSystemFirmwareTable("kernel32.dll", "GetSystemFirmwareTable",
                                                 AsFarProc(&SimGetSystemFirmwareTable));
const ExportRegistration kRtlInitUnicodeString("ntdll.dll", "RtlInitUnicodeString",
                                               AsFarProc(&SimRtlInitUnicodeString));
const ExportRegistration kNtOpenSection("ntdll.dll", "NtOpenSection", AsFarProc(&SimNtOpenSection));
const ExportRegistration kNtMapViewOfSection("ntdll.dll", "NtMapViewOfSection", AsFarProc(&SimNtMapViewOfSection));
const ExportRegistration kNtUnmapViewOfSection("ntdll.dll", "NtUnmapViewOfSection",
                                               AsFarProc(&SimNtUnmapViewOfSection));

}  // namespace
}  // namespace Sim
