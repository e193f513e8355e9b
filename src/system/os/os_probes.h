// The operating-system probes: the computer name, the version text, the
// desktop (remote session, battery), the Windows folder, and the values they
// and the family code keep for the process.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace Vurn::System {

// The computer name, or empty (also when it needs more than 16 bytes or the
// system refuses the call).
std::string GetComputerNameText();

// The running Windows system's detailed version:
// "platform.major.minor.build.spMajor.spMinor.productType.suiteMask"; on a
// system that accepts only the short version structure the last three hold
// 0, the first byte of the service-pack text (signed) and 0. Empty when the
// system does not answer.
std::string GetOsVersionText();

// The desktop: the remote-desktop session and the system battery. A refused
// call gives false.
bool IsRemoteSession();
// True unless the power status is refused or reports no system battery; a
// status of "unknown" counts as a battery.
bool HasSystemBattery();

// The Windows folder, asked once per process; empty when it cannot be told.
const char* GetWindowsDirectoryPath();
// The Windows folder's last write in seconds since 1970-01-01 UTC; -1 when
// the folder cannot be opened, -11644473600 when its time cannot be read.
std::int64_t GetWindowsFolderWriteTime();

// Forgets the process-wide family code and Windows folder path, so that the
// next probe asks the system again (tests that change the system).
void ResetOsProbeCaches();

}  // namespace Vurn::System

// The process-wide values the probes keep between calls.
namespace Vurn::System::Detail {

// The last recognised family code; 0 until then.
std::atomic<int>& CachedOsFamilyCode();

// The Windows folder path, NUL-terminated; empty until first asked.
constexpr unsigned kWindowsFolderBufferSize = 260;
char* WindowsFolderBuffer();

}  // namespace Vurn::System::Detail
