// Facts about the host process that hold for a whole call of the library,
// asked of the platform once per call. Without a call (null) each question
// is asked afresh.
#pragma once

#include "request/request_context.h"

namespace Vurn::Request {

// A 32-bit process on 64-bit Windows.
bool ProcessIsWow64(Call* call);

// The host runs with user-mode shadow stacks: the fault-guarded instructions
// must not be run.
bool UserShadowStacksOn(Call* call);

}  // namespace Vurn::Request
