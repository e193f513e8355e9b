// The system folders of the simulated API, and WoW64: a 32-bit process on
// 64-bit Windows, whose system folder holds libraries it cannot load as
// soon as file-system redirection is off.
#include <cstring>

#include "platform/sim/api_base.h"
#include "platform/sim/libraries/sim_libraries.h"
#include "platform/sim/libraries/station_libraries.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {
namespace {

constexpr DWORD kErrorCallNotImplemented = 120;
constexpr DWORD kErrorBadExeFormat = 193;

HANDLE CurrentProcessPseudoHandle() { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)); }

UINT CopyFolder(const std::string& folder, LPSTR buffer, UINT size) {
  if (buffer == nullptr || size <= folder.size()) return static_cast<UINT>(folder.size() + 1);
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return static_cast<UINT>(folder.size());
}

bool Within(const std::string& lowerPath, const std::string& folder) {
  return lowerPath.rfind(Lower(folder) + "\\", 0) == 0;
}

BOOL WINAPI SimIsWow64Process(HANDLE process, PBOOL wow64) {
  CountCall("IsWow64Process");
  if (process != CurrentProcessPseudoHandle() || wow64 == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  const LibraryState& libraries = CurrentStation().libraries;
  *wow64 = libraries.wow64 && !libraries.sixtyFourBitHost ? TRUE : FALSE;
  return TRUE;
}

UINT WINAPI SimGetSystemWow64DirectoryA(LPSTR buffer, UINT size) {
  CountCall("GetSystemWow64DirectoryA");
  const LibraryState& libraries = CurrentStation().libraries;
  // 32-bit Windows has the function but no such folder.
  if (!libraries.wow64) return Fail(kErrorCallNotImplemented, 0u);
  return CopyFolder(libraries.wow64Folder, buffer, size);
}

const ExportRegistration kIsWow64Process(
    "kernel32.dll", "IsWow64Process", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&SimIsWow64Process)));
const ExportRegistration kGetSystemWow64Directory(
    "kernel32.dll", "GetSystemWow64DirectoryA",
    reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&SimGetSystemWow64DirectoryA)));

}  // namespace

DWORD SystemLibraryPathRefusal(const LibraryState& libraries, const std::string& lowerPath) {
  if (libraries.wow64 && Within(lowerPath, libraries.wow64Folder)) return 0;
  // A path that leads outside the system folder is not the system library.
  if (!Within(lowerPath, libraries.systemFolder)) return ERROR_MOD_NOT_FOUND;
  // Without redirection a WoW64 process meets the 64-bit library there.
  if (libraries.wow64 && libraries.redirectionOff) return kErrorBadExeFormat;
  return 0;
}

}  // namespace Vurn::Platform::Sim

using namespace Vurn::Platform::Sim;

UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size) {
  CountCall("GetSystemDirectoryA");
  return CopyFolder(CurrentStation().libraries.systemFolder, buffer, size);
}

HANDLE WINAPI GetCurrentProcess() { return CurrentProcessPseudoHandle(); }
