// The two functions by which Wine's "ntdll.dll" gives itself away. They are
// registered for every station, and the default station lists them as
// missing, as on Windows; a station that runs under Wine erases them from
// libraries.missingFunctions.
#include <string>

#include "platform/sim/api_base.h"
#include "platform/sim/libraries/station_libraries.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {
namespace {

constexpr LONG kStatusNotImplemented = static_cast<LONG>(0xC0000002u);

const char* SimWineGetVersion() {
  CountCall("wine_get_version");
  return "9.0";
}

// No Unix side stands behind the station: the name is never translated.
LONG NTAPI SimWineNtToUnixFileName(const void*, char*, SIZE_T*, UINT) {
  CountCall("wine_nt_to_unix_file_name");
  return kStatusNotImplemented;
}

void NotWine(Station& station) {
  station.libraries.missingFunctions.insert("ntdll.dll!wine_get_version");
  station.libraries.missingFunctions.insert("ntdll.dll!wine_nt_to_unix_file_name");
}

const ExportRegistration kWineGetVersion("ntdll.dll", "wine_get_version", AsFarProc(&SimWineGetVersion));
const ExportRegistration kWineNtToUnixFileName("ntdll.dll", "wine_nt_to_unix_file_name",
                                               AsFarProc(&SimWineNtToUnixFileName));
const DefaultFillerRegistration kNotWine(&NotWine);

}  // namespace
}  // namespace Vurn::Platform::Sim
