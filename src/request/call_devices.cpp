/*
 * Opens a device path through the call's store, so repeated requests share one handle, or into the
 * caller's holder when there is no call.
 */
#include "request/call_devices.h"

#include <utility>

namespace Vurn::Request {
namespace {

const Slot kDevices{"device opened to read and write"};

Platform::FileHandle OpenDevice(const std::string& path) {
  return Platform::FileHandle(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
}

}  // namespace

HANDLE OpenDeviceForCall(Call* call, const std::string& path, Platform::FileHandle& holder) {
  // With a call, holder stays empty: the call owns the handle.
  holder.Reset();
  if (call == nullptr) {
    holder = OpenDevice(path);
    return holder.Get();
  }
  return OpenOnce(*call, kDevices, path, [&path] { return OpenDevice(path); });
}

}  // namespace Vurn::Request
