#pragma once
#include <string>

namespace Vurn::Cli {

// The help text of one command, or of all when command is empty or unknown.
const char* Usage(const std::string& command);

}  // namespace Vurn::Cli
