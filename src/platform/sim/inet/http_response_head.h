// The header fields of an HTTP response head.
#pragma once

#include <string>

#include "platform/sim/inet/sim_inet.h"

namespace Vurn::Platform::Sim {

// The header fields of a response head, in order; names as sent, values
// without surrounding blanks. Lines without a colon are skipped.
HeaderFields ParseResponseHead(const std::string& head);

}  // namespace Vurn::Platform::Sim
