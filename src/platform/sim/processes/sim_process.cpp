// Process handles and module file names: OpenProcess, GetModuleFileNameA,
// psapi's EnumProcesses and GetModuleFileNameExA, and kernel32's
// QueryFullProcessImageNameA (from Vista on), answered from the station's
// process list the way Windows answers.
#include "platform/sim/processes/sim_process.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/sim/libraries/sim_libraries.h"
#include "platform/sim/libraries/station_libraries.h"
#include "platform/sim/os/station_os.h"
#include "platform/sim/processes/station_processes.h"
#include "platform/sim/sim_object.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {
namespace {

class SimProcessHandle : public SimObject {
 public:
  SimProcessHandle(std::uint32_t id, DWORD access) : id(id), access(access) {}
  std::uint32_t id;
  DWORD access;
};

constexpr DWORD kSynchronize = 0x00100000u;

const SimProcess* FindProcess(const Station& station, std::uint32_t id) {
  for (const SimProcess& p : station.processes.processes) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

}  // namespace

BOOL WINAPI SimEnumProcesses(DWORD* processIds, DWORD size, DWORD* bytesReturned) {
  const SimCall call("EnumProcesses");
  Station& station = call.station();
  if (processIds == nullptr || bytesReturned == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  // Windows fills what fits and says how much; a caller that gets a full
  // buffer back cannot tell whether more processes were left out.
  const std::size_t count = std::min<std::size_t>(station.processes.processes.size(), size / sizeof(DWORD));
  for (std::size_t i = 0; i < count; ++i) processIds[i] = station.processes.processes[i].id;
  *bytesReturned = static_cast<DWORD>(count * sizeof(DWORD));
  return TRUE;
}

DWORD WINAPI SimGetModuleFileNameExA(HANDLE process, HMODULE module, LPSTR fileName, DWORD size) {
  const SimCall call("GetModuleFileNameExA");
  Station& station = call.station();
  SimProcessHandle* handle = HandleAs<SimProcessHandle>(process);
  if (handle == nullptr || module != nullptr) return Fail(ERROR_INVALID_HANDLE, DWORD{0});
  // Reading another process's module list needs both rights.
  if ((handle->access & (PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION)) == 0 ||
      (handle->access & PROCESS_VM_READ) == 0) {
    return Fail(ERROR_ACCESS_DENIED, DWORD{0});
  }
  const SimProcess* p = FindProcess(station, handle->id);
  if (p == nullptr || p->imagePath.empty()) return Fail(ERROR_PARTIAL_COPY, DWORD{0});
  // A 32-bit process cannot walk a 64-bit one's module list.
  if (p->sixtyFourBit && station.libraries.wow64 && !station.libraries.sixtyFourBitHost) {
    return Fail(ERROR_PARTIAL_COPY, DWORD{0});
  }
  if (fileName == nullptr || size == 0) return Fail(ERROR_INSUFFICIENT_BUFFER, DWORD{0});
  // A name too long is cut to size - 1 characters and its NUL.
  const std::size_t n = std::min<std::size_t>(p->imagePath.size(), size - 1);
  std::memcpy(fileName, p->imagePath.data(), n);
  fileName[n] = '\0';
  return static_cast<DWORD>(n);
}

// Flags 0 asks for the Win32 form ("C:\..."), which is all the simulation
// knows; size is in characters with the NUL, and says on success how many
// were written without it. A buffer too small fails whole.
BOOL WINAPI SimQueryFullProcessImageNameA(HANDLE process, DWORD flags, LPSTR exeName, PDWORD size) {
  const SimCall call("QueryFullProcessImageNameA");
  Station& station = call.station();
  SimProcessHandle* handle = HandleAs<SimProcessHandle>(process);
  if (handle == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
  if (flags != 0 || size == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  if ((handle->access & (PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION)) == 0) {
    return Fail(ERROR_ACCESS_DENIED, FALSE);
  }
  const SimProcess* p = FindProcess(station, handle->id);
  if (p == nullptr || p->imagePath.empty()) return Fail(ERROR_PARTIAL_COPY, FALSE);
  std::string path = p->imagePath;
  if (path.rfind("\\??\\", 0) == 0) path.erase(0, 4);
  if (exeName == nullptr || *size <= path.size()) return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
  std::memcpy(exeName, path.c_str(), path.size() + 1);
  *size = static_cast<DWORD>(path.size());
  return TRUE;
}

// Only the current process's user-mode shadow-stack policy is modelled: a
// 4-byte set of flags, bit 0 set when shadow stacks are on. Releases before
// Windows 10 2004 know no such policy and refuse it.
BOOL WINAPI SimGetProcessMitigationPolicy(HANDLE process, int policy, PVOID buffer, SIZE_T length) {
  const SimCall call("GetProcessMitigationPolicy");
  Station& station = call.station();
  constexpr int kUserShadowStackPolicy = 15;
  constexpr std::uint32_t kFirstBuildWithThePolicy = 19041;
  if (process != reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1))) return Fail(ERROR_ACCESS_DENIED, FALSE);
  const VersionState& v = station.os.version;
  if (policy != kUserShadowStackPolicy || v.major < 10 || (v.build & 0xFFFFu) < kFirstBuildWithThePolicy) {
    return Fail(ERROR_INVALID_PARAMETER, FALSE);
  }
  if (buffer == nullptr || length != sizeof(DWORD)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  const DWORD flags = station.processes.userShadowStacks ? 1u : 0u;
  std::memcpy(buffer, &flags, sizeof flags);
  return TRUE;
}

}  // namespace Vurn::Platform::Sim

using namespace Vurn::Platform::Sim;

DWORD WINAPI GetCurrentProcessId() {
  const SimCall call("GetCurrentProcessId");
  return call.station().processes.hostProcessId;
}

HANDLE WINAPI OpenProcess(DWORD desiredAccess, BOOL, DWORD processId) {
  const SimCall call("OpenProcess");
  Station& station = call.station();
  // The idle process (0) and ids of no process are invalid parameters.
  const SimProcess* p = processId == 0 ? nullptr : FindProcess(station, processId);
  if (p == nullptr) return Fail(ERROR_INVALID_PARAMETER, static_cast<HANDLE>(nullptr));
  if (!p->openable) return Fail(ERROR_ACCESS_DENIED, static_cast<HANDLE>(nullptr));
  if (p->limitedAccessOnly && (desiredAccess & ~(PROCESS_QUERY_LIMITED_INFORMATION | kSynchronize)) != 0) {
    return Fail(ERROR_ACCESS_DENIED, static_cast<HANDLE>(nullptr));
  }
  // The limited right came with Vista; older releases know no such right.
  if ((desiredAccess & PROCESS_QUERY_LIMITED_INFORMATION) != 0 && station.os.version.major < 6) {
    return Fail(ERROR_ACCESS_DENIED, static_cast<HANDLE>(nullptr));
  }
  return new SimProcessHandle(processId, desiredAccess);
}

DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  const SimCall call("GetModuleFileNameA");
  Station& station = call.station();
  std::string name;
  SimModule* m = module == nullptr ? nullptr : HandleAs<SimModule>(module);
  if (module == nullptr || (m != nullptr && m->name == "<host>")) {
    name = station.processes.hostExecutable;
  } else if (m != nullptr) {
    name = station.libraries.systemFolder + "\\" + m->name;
  }
  if (name.empty()) return Fail(ERROR_MOD_NOT_FOUND, DWORD{0});
  if (fileName == nullptr || size == 0) return Fail(ERROR_INSUFFICIENT_BUFFER, DWORD{0});
  if (name.size() < size) {
    std::memcpy(fileName, name.c_str(), name.size() + 1);
    return static_cast<DWORD>(name.size());
  }
  // Cut to size - 1 characters and a NUL; the result is size.
  std::memcpy(fileName, name.data(), size - 1);
  fileName[size - 1] = '\0';
  return Fail(ERROR_INSUFFICIENT_BUFFER, size);
}
