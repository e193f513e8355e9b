// The executable of a running process.
#pragma once

#include <cstdint>
#include <string>

#include "request/request_context.h"

namespace Vurn::System {

// Lower-case (ASCII) full path of the executable of process pid, in its
// "\??\"-less form; empty for pid 0, for a process that cannot be opened and
// when a system library or function is missing. At most 259 characters.
// Read once per call (call not null).
std::string GetProcessImagePath(std::uint32_t pid, Vurn::Request::Call* call = nullptr);

}  // namespace Vurn::System
