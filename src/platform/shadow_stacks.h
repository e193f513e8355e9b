// Whether the host runs with user-mode shadow stacks (hardware-enforced
// stack protection). Windows then checks the target of every change of a
// thread's context and ends the process on one that the shadow stack does
// not hold: the fault guard of the privileged instructions, which resumes a
// faulted instruction by setting the instruction pointer, must not run.
#pragma once

namespace Vurn::Platform {

// GetProcessMitigationPolicy (bound by name: Windows 8 on) for the user-mode
// shadow-stack policy (Windows 10 2004 on). False where the release lacks
// either, which is where no shadow stacks exist; true when the query fails
// otherwise, as the safe answer. Asked afresh each time: a call keeps the
// answer (request/call_platform.h).
bool UserShadowStacksOn();

}  // namespace Vurn::Platform
