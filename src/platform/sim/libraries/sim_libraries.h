// The modules of the simulated API: the handles LoadLibraryA and
// GetModuleHandleA hand out.
#pragma once

#include <string>

#include "platform/sim/sim_object.h"

namespace Vurn::Platform::Sim {

// A module handle from LoadLibraryA (owned) or GetModuleHandleA (not owned).
class SimModule : public SimObject {
 public:
  bool IsKernelHandle() const override { return false; }
  explicit SimModule(std::string name) : name(std::move(name)) {}
  std::string name;  // lower-case base name with extension, "psapi.dll"
  bool pseudo = false;  // a GetModuleHandleA module, never freed
};

// The pseudo module that GetModuleHandleA returns for a loaded system library.
SimModule* LoadedModule(const std::string& lowerName);

struct LibraryState;

// Why LoadLibraryExA refuses a library given by its full path (lower case),
// or 0 when the path names a system library the process can load.
DWORD SystemLibraryPathRefusal(const LibraryState& libraries, const std::string& lowerPath);

// "C:\\x\\Psapi" -> "psapi.dll"
std::string LibraryBaseName(const std::string& name);

}  // namespace Vurn::Platform::Sim
