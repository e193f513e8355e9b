// The running processes: their list, one found by its executable, the
// executable of one, and the program that started one. A missing system
// library or function, or a refused call, gives the empty answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "request/request_context.h"

namespace Vurn::System {

struct ProcessRecord {
  std::uint32_t id = 0;
  // Lower case, NUL-terminated; empty when the process cannot be opened.
  char imagePath[512] = {};
};

// Appends one record per running process (at most 1024 are examined, the
// idle process 0 is left out), in the system's order, also for processes
// that cannot be opened. True when the list is not empty afterwards. Read
// once per call (call not null).
bool EnumerateProcesses(std::vector<ProcessRecord>& list, Vurn::Request::Call* call = nullptr);

// The id of the first listed process whose image path equals path, compared
// in lower case (ASCII); 0 when none does. The empty path matches nothing:
// processes that cannot be opened are listed with that path.
std::uint32_t FindProcessIdByImagePath(const std::string& path, Vurn::Request::Call* call = nullptr);

// Lower-case (ASCII) full path of the executable of process pid, in its
// "\??\"-less form; empty for pid 0, for a process that cannot be opened and
// when a system library or function is missing. At most 259 characters.
// Read once per call (call not null).
std::string GetProcessImagePath(std::uint32_t pid, Vurn::Request::Call* call = nullptr);

// GetProcessImagePath of the parent of process pid; empty when pid is not
// running, its parent cannot be read or the snapshot is refused.
std::string GetParentProcessImagePath(std::uint32_t pid, Vurn::Request::Call* call = nullptr);

// The id of the process that started process pid, as the snapshot lists it;
// 0 when pid is 0 or not running, or the snapshot is refused. Within a call
// (call not null) one snapshot serves every question.
std::uint32_t GetParentProcessId(std::uint32_t pid, Vurn::Request::Call* call = nullptr);

}  // namespace Vurn::System
