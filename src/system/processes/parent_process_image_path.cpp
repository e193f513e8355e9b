#include "system/processes/parent_process_image_path.h"

#include <cstring>
#include <utility>
#include <vector>

#include "platform/handles.h"
#include "platform/win32.h"
#include "system/processes/library_function.h"
#include "system/processes/process_image_path.h"

namespace Vurn::System {
namespace {

typedef HANDLE(WINAPI* CreateToolhelp32SnapshotFunction)(DWORD flags, DWORD processId);
typedef BOOL(WINAPI* Process32Function)(HANDLE snapshot, LPPROCESSENTRY32 entry);

// Each listed process with its parent, in the snapshot's order; taken once
// per call of the library. Throws bad_library or bad_function.
std::vector<std::pair<DWORD, DWORD>> TakeSnapshot(Vurn::Request::Call* call) {
  std::vector<std::pair<DWORD, DWORD>> parents;
  const LibraryFunction<CreateToolhelp32SnapshotFunction> createSnapshot(
      "kernel32.dll", "CreateToolhelp32Snapshot", false, call);
  const Platform::KernelHandle snapshot(createSnapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return parents;
  const LibraryFunction<Process32Function> first("kernel32.dll", "Process32First", false, call);
  const LibraryFunction<Process32Function> next("kernel32.dll", "Process32Next", false, call);
  PROCESSENTRY32 entry;
  std::memset(&entry, 0, sizeof entry);
  entry.dwSize = sizeof entry;
  for (BOOL more = first(snapshot.Get(), &entry); more; more = next(snapshot.Get(), &entry)) {
    parents.emplace_back(entry.th32ProcessID, entry.th32ParentProcessID);
  }
  return parents;
}

// The parent id of process pid as the snapshot lists it; false when pid is
// not listed. Throws bad_library or bad_function.
bool FindParentId(std::uint32_t pid, DWORD* parent, Vurn::Request::Call* call) {
  static const Vurn::Request::Slot kSnapshot{"process snapshot"};
  for (const auto& listed : Vurn::Request::Once(call, kSnapshot, [call] { return TakeSnapshot(call); })) {
    if (listed.first == pid) {
      *parent = listed.second;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string GetParentProcessImagePath(std::uint32_t pid, Vurn::Request::Call* call) {
  // The idle process is its own parent, with no image: no snapshot is
  // needed to tell.
  if (pid == 0) return std::string();
  try {
    DWORD parent = 0;
    if (FindParentId(pid, &parent, call)) return GetProcessImagePath(parent, call);
  } catch (const bad_library&) {
  } catch (const bad_function&) {
  }
  return std::string();
}

std::uint32_t GetParentProcessId(std::uint32_t pid, Vurn::Request::Call* call) {
  if (pid == 0) return 0;
  try {
    DWORD parent = 0;
    if (FindParentId(pid, &parent, call)) return parent;
  } catch (const bad_library&) {
  } catch (const bad_function&) {
  }
  return 0;
}

}  // namespace Vurn::System
