#include "platform/system_library.h"

#include <vector>

#include "request/request_context.h"

namespace QV::Platform {
namespace {

class KeptLibrary : public Vurn::Request::Kept {
 public:
  explicit KeptLibrary(ModuleHandle module) : module_(std::move(module)) {}
  HMODULE Get() const { return module_.Get(); }

 private:
  ModuleHandle module_;
};

const Vurn::Request::Slot kLibraries{"system library"};

}  // namespace

ModuleHandle LoadSystemLibrary(const std::string& name) {
  // A name with a path in it is not a system library name.
  if (name.empty() || name.find_first_of("\\/:") != std::string::npos) return ModuleHandle();
  std::vector<char> folder(MAX_PATH + 1, '\0');
  UINT n = ::GetSystemDirectoryA(folder.data(), static_cast<UINT>(folder.size()));
  if (n == 0 || n >= folder.size()) return ModuleHandle();
  std::string path(folder.data(), n);
  if (path.back() != '\\') path += '\\';
  path += name;
  // A full path is loaded from there alone; with the altered search order the
  // library's own dependencies are looked for in its folder first as well.
  return ModuleHandle(::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

HMODULE LoadSystemLibraryForCall(const std::string& name, ModuleHandle& holder) {
  holder.Reset();
  if (!Vurn::Request::InCall()) {
    holder = LoadSystemLibrary(name);
    return holder.Get();
  }
  if (auto* kept = dynamic_cast<KeptLibrary*>(Vurn::Request::Find(kLibraries, name))) return kept->Get();
  auto kept = std::make_unique<KeptLibrary>(LoadSystemLibrary(name));
  return static_cast<KeptLibrary*>(Vurn::Request::Keep(kLibraries, name, std::move(kept)))->Get();
}

}  // namespace QV::Platform
