// The toolhelp process snapshot of kernel32.dll: CreateToolhelp32Snapshot
// copies the station's process list as it is at that moment, Process32First
// and Process32Next walk the copy with the 8-bit PROCESSENTRY32.
#include "platform/sim/processes/sim_toolhelp.h"

#include <memory>
#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/sim/processes/station_processes.h"
#include "platform/sim/sim_object.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {
namespace {

class SimSnapshot : public SimObject {
 public:
  std::vector<SimProcess> processes;  // empty without TH32CS_SNAPPROCESS
  std::size_t next = 0;
};

std::string ExeFileOf(const SimProcess& p) {
  if (!p.exeFile.empty()) return p.exeFile;
  const std::size_t slash = p.imagePath.find_last_of("\\/");
  return slash == std::string::npos ? p.imagePath : p.imagePath.substr(slash + 1);
}

BOOL Report(HANDLE snapshot, LPPROCESSENTRY32 entry, bool first) {
  SimSnapshot* s = HandleAs<SimSnapshot>(snapshot);
  if (s == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
  if (entry == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  // The caller says which layout it passes; a size short of this one is
  // refused before anything is written.
  if (entry->dwSize < sizeof(PROCESSENTRY32)) return Fail(ERROR_BAD_LENGTH, FALSE);
  if (first) s->next = 0;
  if (s->next >= s->processes.size()) return Fail(ERROR_NO_MORE_FILES, FALSE);
  const SimProcess& p = s->processes[s->next++];
  const DWORD size = entry->dwSize;
  std::memset(entry, 0, sizeof(PROCESSENTRY32));
  entry->dwSize = size;
  entry->th32ProcessID = p.id;
  entry->cntThreads = p.threads;
  entry->th32ParentProcessID = p.parentId;
  entry->pcPriClassBase = 8;
  const std::string exe = ExeFileOf(p);
  std::memcpy(entry->szExeFile, exe.data(), std::min<std::size_t>(exe.size(), MAX_PATH - 1));
  return TRUE;
}

}  // namespace

HANDLE WINAPI SimCreateToolhelp32Snapshot(DWORD flags, DWORD) {
  const SimCall call("CreateToolhelp32Snapshot");
  Station& station = call.station();
  if (station.processes.snapshotRefused) return Fail(ERROR_NOT_ENOUGH_MEMORY, INVALID_HANDLE_VALUE);
  // Owned until it is handed out, so that a failed copy leaks nothing.
  auto snapshot = std::make_unique<SimSnapshot>();
  if ((flags & TH32CS_SNAPPROCESS) != 0) snapshot->processes = station.processes.processes;
  return snapshot.release();
}

BOOL WINAPI SimProcess32First(HANDLE snapshot, LPPROCESSENTRY32 entry) {
  CountCall("Process32First");
  return Report(snapshot, entry, true);
}

BOOL WINAPI SimProcess32Next(HANDLE snapshot, LPPROCESSENTRY32 entry) {
  CountCall("Process32Next");
  return Report(snapshot, entry, false);
}

}  // namespace Vurn::Platform::Sim
