// A running process found by its executable.
#pragma once

#include <cstdint>
#include <string>

#include "request/request_context.h"

namespace Vurn::System {

// The id of the first listed process whose image path equals path, compared
// in lower case (ASCII); 0 when none does. The empty path matches nothing:
// processes that cannot be opened are listed with that path.
std::uint32_t FindProcessIdByImagePath(const std::string& path, Vurn::Request::Call* call = nullptr);

}  // namespace Vurn::System
