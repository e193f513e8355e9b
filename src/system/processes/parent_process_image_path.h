// The executable of the program that started a process.
#pragma once

#include <cstdint>
#include <string>

namespace QV::System {

// GetProcessImagePath of the parent of process pid; empty when pid is not
// running, its parent cannot be read or the snapshot is refused.
std::string GetParentProcessImagePath(std::uint32_t pid);

}  // namespace QV::System
