/*
 * Loads a system library by name, through the call's store when there is one, which then also
 * keeps the folder that the call's later loads reuse.
 */
#include "request/call_libraries.h"

#include <utility>

#include "platform/system_library.h"
#include "request/call_platform.h"
#include "request/request_context.h"

namespace Vurn::Request {
namespace {

const Slot kLibraries{"system library"};
const Slot kFolder{"system library folder"};

}  // namespace

HMODULE LoadSystemLibraryForCall(Call* call, const std::string& name, Vurn::Platform::ModuleHandle& holder) {
  holder.Reset();
  if (call == nullptr) {
    holder = Vurn::Platform::LoadSystemLibrary(name);
    return holder.Get();
  }
  return OpenOnce(*call, kLibraries, name, [call, &name] {
    // A refused name keeps an empty handle as its answer, so the folder is not asked for and the
    // name is not tested again in this call.
    if (!Vurn::Platform::IsSystemLibraryName(name)) return Vurn::Platform::ModuleHandle();
    // The same folder for every library of one call.
    const std::string folder =
        Once(call, kFolder, [call] { return Vurn::Platform::SystemLibraryFolder(ProcessIsWow64(call)); });
    return Vurn::Platform::LoadSystemLibraryFrom(folder, name);
  });
}

}  // namespace Vurn::Request
