/*
 * Lists the running processes with their image paths. EnumerateProcesses reads the list through
 * the call's slot and appends a copy to the caller's vector, so entries already there stay.
 * RunningProcesses binds EnumProcesses at run time, then reads each id's path with one shared
 * reader.
 */
#include "system/processes/enumerate_processes.h"

#include <algorithm>

#include "platform/win32.h"
#include "request/request_context.h"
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
      // Bound once, ahead of the loop, and used for each process. A binding exception here still
      // gives the empty list, as nothing has been added yet.
      const Detail::ImagePathReader reader = Detail::BindImagePathReader(call);
      // The system reports bytes, not ids: 400 bytes are 100 ids. The smaller of the two sizes
      // keeps the index inside the vector.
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
  const std::vector<ProcessRecord> running = Vurn::Request::Once(call, kProcesses, [call] { return RunningProcesses(call); });
  list.insert(list.end(), running.begin(), running.end());
  return !list.empty();
}

}  // namespace Vurn::System
