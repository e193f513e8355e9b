// The release of the running Windows system as a family code, a bit per
// release, that other collectors branch on.
#pragma once

#include <cstdint>

#include "request/request_context.h"

namespace Vurn::System {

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

// The running system's family code. Kept for the process once recognised;
// an unrecognised system (0) is kept for the call given, if any, and asked
// again on the next.
int GetOsFamilyCode(Vurn::Request::Call* call = nullptr);

}  // namespace Vurn::System
