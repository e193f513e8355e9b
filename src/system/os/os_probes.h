// Small probes of the running Windows system: its release (as a family code
// that other collectors branch on, and as a detailed version text), the
// computer name, the remote-desktop session, the system battery and the
// Windows folder. None of them fails visibly: a refused call gives 0, false,
// the empty text or the documented fallback.
#pragma once

#include <cstdint>
#include <string>

namespace QV::System {

// Family codes: a bit per Windows release, the catch-alls the union of their
// family's bits; 0 = not recognised.
namespace OsFamily {
constexpr int Windows95 = 1;
constexpr int Windows95Build951 = 2;
constexpr int Windows95Osr2 = 4;
constexpr int Windows98 = 8;
constexpr int Windows98Se = 16;
constexpr int WindowsMe = 32;
constexpr int Windows9xOther = 63;  // 1|2|4|8|16|32
constexpr int WindowsNt3 = 64;
constexpr int WindowsNt4 = 128;
constexpr int Windows2000 = 256;
constexpr int WindowsXp = 512;
constexpr int WindowsServer2003 = 1024;
constexpr int WindowsVista = 2048;
constexpr int Windows7 = 4096;
constexpr int WindowsNtOther = 8128;  // 64|128|...|4096
constexpr int Unknown = 0;
}  // namespace OsFamily

// The family code of a release as GetVersionExA reports it; only the low 16
// bits of the build number count.
int OsFamilyFromVersion(std::uint32_t platformId, std::uint32_t major, std::uint32_t minor, std::uint32_t build);

// The running system's family code. Kept once recognised; an unrecognised
// system (0) is asked again on the next call.
int GetOsFamilyCode();

// "platform.major.minor.build.spMajor.spMinor.productType.suiteMask"; on a
// system that accepts only the short version structure the last three hold
// 0, the first byte of the service-pack text (signed) and 0. Empty when the
// system does not answer.
std::string GetOsVersionText();

// The computer name, or empty (also when it needs more than 16 bytes).
std::string GetComputerNameText();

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

}  // namespace QV::System
