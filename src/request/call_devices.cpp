#include "request/call_devices.h"

#include <memory>
#include <utility>

namespace Vurn::Request {
namespace {

class KeptDevice : public Kept {
 public:
  explicit KeptDevice(Platform::FileHandle device) : device_(std::move(device)) {}
  HANDLE Get() const { return device_.Get(); }

 private:
  Platform::FileHandle device_;
};

const Slot kDevices{"device opened to read and write"};

Platform::FileHandle OpenDevice(const std::string& path) {
  return Platform::FileHandle(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
}

}  // namespace

HANDLE OpenDeviceForCall(Call* call, const std::string& path, Platform::FileHandle& holder) {
  holder.Reset();
  if (call == nullptr) {
    holder = OpenDevice(path);
    return holder.Get();
  }
  if (auto* kept = dynamic_cast<KeptDevice*>(call->Find(kDevices, path))) return kept->Get();
  auto kept = std::make_unique<KeptDevice>(OpenDevice(path));
  return static_cast<KeptDevice*>(call->Keep(kDevices, path, std::move(kept)))->Get();
}

}  // namespace Vurn::Request
