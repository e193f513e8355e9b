#include "request/call_libraries.h"

#include <memory>
#include <utility>

#include "platform/system_library.h"
#include "request/call_platform.h"
#include "request/request_context.h"

namespace Vurn::Request {
namespace {

class KeptLibrary : public Kept {
 public:
  explicit KeptLibrary(Vurn::Platform::ModuleHandle module) : module_(std::move(module)) {}
  HMODULE Get() const { return module_.Get(); }

 private:
  Vurn::Platform::ModuleHandle module_;
};

const Slot kLibraries{"system library"};
const Slot kFolder{"system library folder"};

}  // namespace

HMODULE LoadSystemLibraryForCall(Call* call, const std::string& name, Vurn::Platform::ModuleHandle& holder) {
  holder.Reset();
  if (call == nullptr) {
    holder = Vurn::Platform::LoadSystemLibrary(name);
    return holder.Get();
  }
  if (auto* kept = dynamic_cast<KeptLibrary*>(call->Find(kLibraries, name))) return kept->Get();
  if (!Vurn::Platform::IsSystemLibraryName(name)) {
    call->Keep(kLibraries, name, std::make_unique<KeptLibrary>(Vurn::Platform::ModuleHandle()));
    return nullptr;
  }
  // The same folder for every library of one call.
  const std::string folder =
      Once(call, kFolder, [call] { return Vurn::Platform::SystemLibraryFolder(ProcessIsWow64(call)); });
  auto kept = std::make_unique<KeptLibrary>(Vurn::Platform::LoadSystemLibraryFrom(folder, name));
  return static_cast<KeptLibrary*>(call->Keep(kLibraries, name, std::move(kept)))->Get();
}

}  // namespace Vurn::Request
