// The executable of the program that started a process.
#pragma once

#include <cstdint>
#include <string>

#include "request/request_context.h"

namespace Vurn::System {

// GetProcessImagePath of the parent of process pid; empty when pid is not
// running, its parent cannot be read or the snapshot is refused.
std::string GetParentProcessImagePath(std::uint32_t pid, Vurn::Request::Call* call = nullptr);

// The id of the process that started process pid, as the snapshot lists it;
// 0 when pid is 0 or not running, or the snapshot is refused. Within a call
// (call not null) one snapshot serves every question.
std::uint32_t GetParentProcessId(std::uint32_t pid, Vurn::Request::Call* call = nullptr);

}  // namespace Vurn::System
