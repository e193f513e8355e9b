// The objects behind the simulated API's handles, the calls that take any
// handle, and the last error.
#include "platform/sim/sim_object.h"

#include <map>
#include <mutex>

#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {
namespace {

// Function-local statics are built on first use, so an object created while another file's statics
// initialise still finds the mutex and the map ready.
std::mutex& LiveMutex() {
  static std::mutex m;
  return m;
}
std::map<const void*, Station*>& Live() {
  static std::map<const void*, Station*> live;
  return live;
}

}  // namespace

SimObject::SimObject() {
  // Fetched before LiveMutex is taken: this call may build the default station, and a SimObject
  // made during that would need the same non-recursive mutex.
  Station& station = CurrentStation();
  std::lock_guard<std::mutex> lock(LiveMutex());
  Live()[this] = &station;
  ++station.openHandles;
}

// Takes the count from the station recorded at construction, which need not be the one installed
// now.
SimObject::~SimObject() {
  std::lock_guard<std::mutex> lock(LiveMutex());
  auto it = Live().find(this);
  if (it != Live().end()) {
    --it->second->openHandles;
    Live().erase(it);
  }
}

// Looks the address up without dereferencing it, so a closed or made-up handle yields null.
SimObject* LiveObject(const void* handle) {
  std::lock_guard<std::mutex> lock(LiveMutex());
  auto it = Live().find(handle);
  if (it == Live().end()) return nullptr;
  return static_cast<SimObject*>(const_cast<void*>(it->first));
}

bool DestroyObject(const void* handle) {
  SimObject* object = LiveObject(handle);
  if (object == nullptr) return false;
  // LiveObject has released LiveMutex by now; the destructor takes it again to unregister.
  delete object;
  return true;
}

void UncountHandle(const SimObject* object) {
  std::lock_guard<std::mutex> lock(LiveMutex());
  auto entry = Live().find(object);
  if (entry != Live().end()) --entry->second->openHandles;
}

}  // namespace Vurn::Platform::Sim

using namespace Vurn::Platform::Sim;

DWORD WINAPI GetLastError() { return CurrentStation().lastError; }

void WINAPI SetLastError(DWORD code) { CurrentStation().lastError = code; }

BOOL WINAPI CloseHandle(HANDLE handle) {
  CountCall("CloseHandle");
  SimObject* object = LiveObject(handle);
  // Checked before anything is destroyed, so a refused handle stays open.
  if (object == nullptr || !object->IsKernelHandle()) return Fail(ERROR_INVALID_HANDLE, FALSE);
  DestroyObject(handle);
  return TRUE;
}
