// Objects behind the handles of the simulated API.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sim/api_base.h"

namespace Vurn::Platform::Sim {

// Every HANDLE, HKEY or HMODULE that the simulated API hands out points at one
// of these; the station counts them so that tests can find leaks.
class SimObject {
 public:
  SimObject();
  virtual ~SimObject();
  SimObject(const SimObject&) = delete;
  SimObject& operator=(const SimObject&) = delete;
  // Registry keys, internet handles, modules and views have close functions
  // of their own; CloseHandle refuses them, as Windows does.
  virtual bool IsKernelHandle() const { return true; }
};

// Something CreateFileA can open: a file, a folder or a device. A device
// answers control codes the way its driver would, checking the request.
class SimDevice {
 public:
  virtual ~SimDevice() = default;
  // 0 when the open is allowed, otherwise the Win32 error code of the refusal.
  virtual DWORD Open(DWORD desiredAccess, DWORD shareMode, DWORD flags) { return 0; }
  // Answers one DeviceIoControl; on failure sets *error.
  virtual bool Control(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                       DWORD* returned, DWORD* error) {
    *error = ERROR_INVALID_FUNCTION;
    return false;
  }
  virtual bool LastWriteTime(FILETIME* time) { return false; }
  // File contents for ReadFile; null for devices and folders.
  virtual const std::vector<std::uint8_t>* Contents() { return nullptr; }
  // File contents for WriteFile; null when the object cannot be written.
  virtual std::vector<std::uint8_t>* WritableContents() { return nullptr; }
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

// Stops counting a live object among its station's open handles: for the
// process-wide pseudo handles that are never closed.
void UncountHandle(const SimObject* object);

}  // namespace Vurn::Platform::Sim
