// The executable of a running process.
#pragma once

#include <cstdint>
#include <string>

namespace QV::System {

// Lower-case (ASCII) full path of the executable of process pid, in its
// "\??\"-less form; empty for pid 0, for a process that cannot be opened and
// when a system library or function is missing. At most 259 characters.
std::string GetProcessImagePath(std::uint32_t pid);

}  // namespace QV::System
