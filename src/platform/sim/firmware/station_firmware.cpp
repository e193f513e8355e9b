// The default station's SMBIOS table, and the registration of the simulated
// firmware services beside it, so that they are linked whenever a station is.
#include "platform/sim/firmware/station_firmware.h"

#include "platform/sim/firmware/profile_firmware.h"
#include "platform/sim/firmware/sim_firmware_table.h"
#include "platform/sim/firmware/sim_physical_memory.h"
#include "platform/sim/firmware/smbios_table_builder.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {

FirmwareState::FirmwareState() : smbiosTable(BuildSmbiosTable(MakeSmbiosStructures(SmbiosDescription{}))) {}

namespace {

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
}  // namespace Vurn::Platform::Sim
