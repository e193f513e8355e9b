// The modules of the simulated API: which system libraries load, their
// functions, and the module handles.
#include "platform/sim/libraries/sim_libraries.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/sim/libraries/station_libraries.h"
#include "platform/sim/os/station_os.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {
namespace {

// Libraries every Windows process has loaded from its start.
bool PreloadedLibrary(const std::string& lowerName) {
  // These two load and resolve by name even when no export is registered for them. A library
  // listed in missingLibraries still fails, because the callers test that set first.
  return lowerName == "kernel32.dll" || lowerName == "ntdll.dll";
}

// Functions of later releases than the oldest a station may run: before
// their release GetProcAddress does not find them, as on Windows.
struct SinceRelease {
  const char* function;  // library (lower case) ! function
  std::uint32_t major;
  std::uint32_t minor;
};
// Keys use the same form as missingFunctions, lower-case library and function as written, so one
// key serves both tests in GetProcAddress.
constexpr SinceRelease kSinceRelease[] = {
    {"kernel32.dll!QueryFullProcessImageNameA", 6, 0},
    {"kernel32.dll!GetProcessMitigationPolicy", 6, 2},
    {"kernel32.dll!SetProcessDynamicEHContinuationTargets", 10, 0},
};

bool BeforeItsRelease(const Station& station, const std::string& function) {
  const VersionState& v = station.os.version;
  for (const SinceRelease& f : kSinceRelease) {
    // Minor versions are compared only when the major ones are equal. On version 6.1
    // QueryFullProcessImageNameA is found (1 < 0 is false), while GetProcessMitigationPolicy is
    // not (1 < 2). A station whose platformId is not 2 lacks each listed function, whatever its
    // version number.
    if (function == f.function) return v.platformId != 2 || v.major < f.major || (v.major == f.major && v.minor < f.minor);
  }
  return false;
}

}  // namespace

SimModule* LoadedModule(const std::string& lowerName) {
  // Pseudo modules are process-wide and never counted as open handles.
  static std::mutex m;
  // Never destroyed: the modules stay reachable for the whole process.
  static auto* modules = new std::map<std::string, SimModule*>();
  // Held over both the search and the insertion, so two threads asking for one name get the same
  // module.
  std::lock_guard<std::mutex> lock(m);
  auto it = modules->find(lowerName);
  // An entry whose object is no longer live counts as absent and is overwritten below with a new
  // module.
  if (it != modules->end() && LiveObject(it->second) != nullptr) return it->second;
  auto owned = std::make_unique<SimModule>(lowerName);
  SimModule* module = owned.get();
  module->pseudo = true;
  UncountHandle(module);
  (*modules)[lowerName] = module;
  // Ownership is given up only once the map holds the pointer; if the insertion throws, the
  // unique_ptr still frees the module.
  owned.release();
  return module;
}

// The folder is cut off before the search for a dot, so a dot in a folder name does not suppress
// the extension: "C:\\a.b\\Psapi" becomes "psapi.dll". A name that already has a dot keeps its
// ending.
std::string LibraryBaseName(const std::string& name) {
  std::string base = Lower(name);
  std::size_t slash = base.find_last_of("\\/");
  if (slash != std::string::npos) base = base.substr(slash + 1);
  if (base.find('.') == std::string::npos) base += ".dll";
  return base;
}

}  // namespace Vurn::Platform::Sim

using namespace Vurn::Platform::Sim;

HMODULE WINAPI LoadLibraryExA(LPCSTR fileName, HANDLE, DWORD flags) {
  CountCall("LoadLibraryExA");
  Station& station = CurrentStation();
  if (fileName == nullptr) return Fail(ERROR_INVALID_PARAMETER, static_cast<HMODULE>(nullptr));
  // Recorded before any check, so refused and failed loads are listed too. A null name is not.
  station.libraries.loadRequests.push_back(fileName);
  std::string lowerName = Lower(fileName);
  std::string base = LibraryBaseName(fileName);
  // Only a name with a separator goes through the folder check; a bare name is judged by its base
  // name alone. The path's refusal code wins over ERROR_MOD_NOT_FOUND from the test below.
  if (lowerName.find_first_of("\\/") != std::string::npos) {
    if (DWORD refusal = SystemLibraryPathRefusal(station.libraries, lowerName)) {
      return Fail(refusal, static_cast<HMODULE>(nullptr));
    }
  }
  if (station.libraries.missingLibraries.count(base) != 0 || (!HasRegisteredExports(base) && !PreloadedLibrary(base))) {
    return Fail(ERROR_MOD_NOT_FOUND, static_cast<HMODULE>(nullptr));
  }
  // Each successful load makes a separate object rather than raising a count, so each handle needs
  // its own FreeLibrary, and freeing one leaves the others valid.
  return reinterpret_cast<HMODULE>(new SimModule(base));
}

HMODULE WINAPI LoadLibraryA(LPCSTR fileName) {
  CountCall("LoadLibraryA");
  // Going through LoadLibraryExA records the request once, but the call is counted under both
  // names.
  return LoadLibraryExA(fileName, nullptr, 0);
}

BOOL WINAPI FreeLibrary(HMODULE module) {
  CountCall("FreeLibrary");
  SimModule* m = HandleAs<SimModule>(module);
  if (m == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
  // The pseudo modules of GetModuleHandleA are never freed.
  if (m->pseudo) return TRUE;
  delete m;
  return TRUE;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
  CountCall("GetModuleHandleA");
  Station& station = CurrentStation();
  if (moduleName == nullptr) return reinterpret_cast<HMODULE>(LoadedModule("<host>"));
  std::string base = LibraryBaseName(moduleName);
  // An earlier LoadLibraryA is not required: a library with registered exports counts as loaded
  // unless the station lacks it.
  if (station.libraries.missingLibraries.count(base) != 0 || !(PreloadedLibrary(base) || HasRegisteredExports(base))) {
    return Fail(ERROR_MOD_NOT_FOUND, static_cast<HMODULE>(nullptr));
  }
  return reinterpret_cast<HMODULE>(LoadedModule(base));
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName) {
  CountCall("GetProcAddress");
  Station& station = CurrentStation();
  SimModule* m = HandleAs<SimModule>(module);
  if (m == nullptr || procName == nullptr) return Fail(ERROR_INVALID_HANDLE, static_cast<FARPROC>(nullptr));
  const std::string key = m->name + "!" + procName;
  // Both tests come before the registry lookup, since a function can be registered and still be
  // absent from this station.
  if (station.libraries.missingFunctions.count(key) != 0 || BeforeItsRelease(station, key)) {
    return Fail(ERROR_PROC_NOT_FOUND, static_cast<FARPROC>(nullptr));
  }
  FARPROC function = RegisteredExport(m->name, procName);
  if (function == nullptr) return Fail(ERROR_PROC_NOT_FOUND, static_cast<FARPROC>(nullptr));
  return function;
}
