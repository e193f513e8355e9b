#include "system/processes/processes.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "codec/text.h"
#include "platform/handles.h"
#include "platform/win32.h"
#include "request/request_context.h"
#include "system/processes/library_function.h"
#include "system/processes/process_image_reader.h"

namespace Vurn::System {
namespace {

typedef BOOL(WINAPI* EnumProcessesFunction)(DWORD* processIds, DWORD size, DWORD* bytesReturned);

constexpr std::size_t kMaxProcessIds = 1024;

// The processes running now: read once per call of the library.
std::vector<ProcessRecord> RunningProcesses(Vurn::Request::Call* call) {
  std::vector<ProcessRecord> list;
  try {
    const LibraryFunction<EnumProcessesFunction> enumProcesses("psapi.dll", "EnumProcesses", false, call);
    std::vector<DWORD> ids(kMaxProcessIds, 0);
    DWORD returned = 0;
    const DWORD size = static_cast<DWORD>(ids.size() * sizeof(DWORD));
    if (enumProcesses(ids.data(), size, &returned)) {
      const Detail::ImagePathReader reader = Detail::BindImagePathReader(call);
      const std::size_t count = std::min<DWORD>(returned, size) / sizeof(DWORD);
      for (std::size_t i = 0; i < count; ++i) {
        if (ids[i] == 0) continue;
        ProcessRecord record;
        record.id = ids[i];
        Detail::ReadProcessImagePath(reader, ids[i], record.imagePath, sizeof record.imagePath);
        list.push_back(record);
      }
    }
  } catch (const bad_library&) {
  } catch (const bad_function&) {
  }
  return list;
}

}  // namespace

bool EnumerateProcesses(std::vector<ProcessRecord>& list, Vurn::Request::Call* call) {
  static const Vurn::Request::Slot kProcesses{"process list"};
  const std::vector<ProcessRecord> running =
      Vurn::Request::Once(call, kProcesses, [call] { return RunningProcesses(call); });
  list.insert(list.end(), running.begin(), running.end());
  return !list.empty();
}

std::uint32_t FindProcessIdByImagePath(const std::string& path, Vurn::Request::Call* call) {
  // Processes that cannot be opened are listed with the empty path; an
  // empty path would name one of them at random.
  if (path.empty()) return 0;
  std::vector<ProcessRecord> list;
  if (!EnumerateProcesses(list, call)) return 0;
  const std::string wanted = Codec::LowerAscii(path);
  for (const ProcessRecord& record : list) {
    if (Codec::LowerAscii(record.imagePath) == wanted) return record.id;
  }
  return 0;
}

std::string GetProcessImagePath(std::uint32_t pid, Vurn::Request::Call* call) {
  // The idle process has no image; nothing is opened for it.
  if (pid == 0) return std::string();
  static const Vurn::Request::Slot kPaths{"process image path"};
  return Vurn::Request::Once(call, kPaths, std::to_string(pid), [pid, call] {
    try {
      const Detail::ImagePathReader reader = Detail::BindImagePathReader(call);
      char buffer[260];
      Detail::ReadProcessImagePath(reader, pid, buffer, sizeof buffer);
      return std::string(buffer);
    } catch (const bad_library&) {
    } catch (const bad_function&) {
    }
    return std::string();
  });
}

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
