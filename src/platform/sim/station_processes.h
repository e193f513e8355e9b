// The station's processes and the host executable.
#pragma once

namespace Sim {

struct ProcessState {};

}  // namespace Sim
