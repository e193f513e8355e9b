// Shared pieces of the simulated API's implementation.
#pragma once

#include <memory>
#include <string>

#include "platform/sim/station.h"

namespace Sim {

std::shared_ptr<SimDevice> ResolveDevice(Station& station, const std::string& lowerPath);

// An open CreateFileA handle.
class SimFileHandle : public SimObject {
 public:
  explicit SimFileHandle(std::shared_ptr<SimDevice> device) : device(std::move(device)) {}
  std::shared_ptr<SimDevice> device;
  std::size_t readPosition = 0;
};

// A module handle from LoadLibraryA (owned) or GetModuleHandleA (not owned).
class SimModule : public SimObject {
 public:
  bool IsKernelHandle() const override { return false; }
  explicit SimModule(std::string name) : name(std::move(name)) {}
  std::string name;  // lower-case base name with extension, "psapi.dll"
};

// The live object behind a handle of type T, or null when the handle is not
// one that the simulated API handed out (or was closed already).
SimObject* LiveObject(const void* handle);
template <typename T>
T* HandleAs(const void* handle) {
  return dynamic_cast<T*>(LiveObject(handle));
}
// Destroys the object behind a live handle; false when it was not live.
bool DestroyObject(const void* handle);

// The pseudo module that GetModuleHandleA returns for a loaded system library.
SimModule* LoadedModule(const std::string& lowerName);

// Sets the station's last error and returns the given value.
template <typename T>
T Fail(DWORD error, T result) {
  CurrentStation().lastError = error;
  return result;
}

// The files-model key of a Windows path: lower case, backslashes, no
// trailing separator.
std::string FileKey(const std::string& path);

// Why LoadLibraryExA refuses a library given by its full path (lower case),
// or 0 when the path names a system library the process can load.
DWORD SystemLibraryPathRefusal(const LibraryState& libraries, const std::string& lowerPath);

// "C:\\x\\Psapi" -> "psapi.dll"
std::string LibraryBaseName(const std::string& name);

}  // namespace Sim
