// Which program hosts the library: the host executable's path.
#pragma once

#include <cstdint>
#include <string>

namespace Vurn::System {

// Full path of the host process's executable, letter case unchanged. Kept
// once read; a failed read (or a path cut short by its 512-byte buffer) is
// empty and asked again on the next call.
std::string GetHostModulePath();

// The host process's own id.
std::uint32_t GetHostProcessId();

// Forgets the kept host path (tests that change the host).
void ResetHostModulePath();

}  // namespace Vurn::System
