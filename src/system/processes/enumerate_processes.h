// The list of running processes. A missing system library or function, or a
// refused call, gives the empty list.
#pragma once

#include <cstdint>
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

}  // namespace Vurn::System
