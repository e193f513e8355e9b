// The process-wide values the operating-system probes keep between calls.
#pragma once

#include <atomic>

namespace Vurn::System {

// Forgets the process-wide family code and Windows folder path, so that the
// next probe asks the system again (tests that change the system).
void ResetOsProbeCaches();

}  // namespace Vurn::System

namespace Vurn::System::Detail {

// The last recognised family code; 0 until then.
std::atomic<int>& CachedOsFamilyCode();

// The Windows folder path, NUL-terminated; empty until first asked.
constexpr unsigned kWindowsFolderBufferSize = 260;
char* WindowsFolderBuffer();

}  // namespace Vurn::System::Detail
