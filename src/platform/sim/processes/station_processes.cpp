// The station's processes: the default desktop, the files of its programs,
// and the registration of the simulated process and toolhelp services and of
// the processes profile section.
#include "platform/sim/processes/station_processes.h"

#include <cstdio>

#include "platform/sim/files/sim_files.h"
#include "platform/sim/files/station_files.h"
#include "platform/sim/processes/profile_processes.h"
#include "platform/sim/processes/sim_process.h"
#include "platform/sim/processes/sim_toolhelp.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {
namespace {

// Gives a station its starting process list and makes the process services available under their
// Windows names. The ProcessState constructor fills the list and names the host, while a separate
// filler adds version data for the files of the three programs that can be opened. Both use the
// path constants below, so a process's image path and its file entry stay in step. Static objects
// at the end register the filler, the profile section and the exports during static
// initialization.
constexpr const char* kExplorer = "C:\\Windows\\explorer.exe";
constexpr const char* kInternetExplorer = "C:\\Program Files\\Internet Explorer\\iexplore.exe";
constexpr const char* kJava = "C:\\Program Files\\Java\\jre6\\bin\\java.exe";

// An exeFile is needed only where image is empty, because the snapshot otherwise takes the base
// name of the path. Fields not passed here keep their defaults, such as one thread.
SimProcess Process(std::uint32_t id, std::uint32_t parent, const char* image, bool openable,
                   const char* exeFile = "") {
  SimProcess p;
  p.id = id;
  p.parentId = parent;
  p.imagePath = image;
  p.openable = openable;
  p.exeFile = exeFile;
  return p;
}

void AddProgram(Station& station, const char* path, std::uint16_t language, const char* productVersion) {
  FileEntry& file = station.files.entries[FileKey(path)];
  file.hasVersion = true;
  file.version.translations = {{language, 0x04B0}};
  char table[9];
  // The four lower-case digits and the fixed code page fill the table exactly, with its NUL:
  // 0x0409 gives "040904b0". The text must spell the same pair as translations, since version
  // readers build the string path from that pair.
  std::snprintf(table, sizeof table, "%04x04b0", language);
  file.version.strings[std::string("\\StringFileInfo\\") + table + "\\ProductVersion"] = productVersion;
}

void FillDefaultProgramFiles(Station& station) {
  AddProgram(station, kExplorer, 0x0409, "6.1.7601.17514");
  AddProgram(station, kInternetExplorer, 0x0409, "8.00.7601.17514");
  AddProgram(station, kJava, 0x0000, "6.0.260.3");
}

}  // namespace

// Windows 7 as a standard user sees it: the system's own processes are
// listed but cannot be opened.
ProcessState::ProcessState() : hostExecutable(kJava), hostProcessId(2588) {
  // The host id 2588 must stay in this list with kJava as its image. Its parents lead through 2204
  // and 1680 to 1636, which has no entry, so a walk up the chain ends there.
  processes = {
      Process(0, 0, "", false, "[System Process]"),
      Process(4, 0, "", false, "System"),
      Process(268, 4, "\\SystemRoot\\System32\\smss.exe", false),
      Process(352, 340, "\\??\\C:\\Windows\\system32\\csrss.exe", false),
      Process(404, 340, "C:\\Windows\\system32\\wininit.exe", false),
      Process(460, 396, "\\??\\C:\\Windows\\system32\\winlogon.exe", false),
      Process(500, 404, "C:\\Windows\\system32\\services.exe", false),
      Process(516, 404, "C:\\Windows\\system32\\lsass.exe", false),
      Process(1680, 1636, kExplorer, true),
      Process(2204, 1680, kInternetExplorer, true),
      Process(2588, 2204, kJava, true),
  };
}

namespace {

const DefaultFillerRegistration kProgramFiles(&FillDefaultProgramFiles);
const ProfileSectionRegistration kProcessesSection("processes", &LoadProcessesSection);

// A caller that looks up an export by name casts the pointer itself, so a changed parameter list
// would not be caught at compile time.
const ExportRegistration kEnumProcesses("psapi.dll", "EnumProcesses", AsFarProc(&SimEnumProcesses));
const ExportRegistration kGetModuleFileNameEx("psapi.dll", "GetModuleFileNameExA", AsFarProc(&SimGetModuleFileNameExA));
const ExportRegistration kQueryFullProcessImageName("kernel32.dll", "QueryFullProcessImageNameA",
                                                    AsFarProc(&SimQueryFullProcessImageNameA));
const ExportRegistration kGetProcessMitigationPolicy("kernel32.dll", "GetProcessMitigationPolicy",
                                                     AsFarProc(&SimGetProcessMitigationPolicy));
const ExportRegistration kCreateSnapshot("kernel32.dll", "CreateToolhelp32Snapshot",
                                         AsFarProc(&SimCreateToolhelp32Snapshot));
const ExportRegistration kProcess32First("kernel32.dll", "Process32First", AsFarProc(&SimProcess32First));
const ExportRegistration kProcess32Next("kernel32.dll", "Process32Next", AsFarProc(&SimProcess32Next));

}  // namespace
}  // namespace Vurn::Platform::Sim
