#include "platform/system_library.h"

#include <vector>

namespace Vurn::Platform {
namespace {

using FolderFunction = UINT(WINAPI*)(LPSTR buffer, UINT size);
using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE process, PBOOL wow64);

std::string FolderFrom(FolderFunction get) {
  std::vector<char> folder(MAX_PATH + 1, '\0');
  const UINT n = get(folder.data(), static_cast<UINT>(folder.size()));
  if (n == 0 || n >= folder.size()) return std::string();
  return std::string(folder.data(), n);
}

template <typename F>
F KernelFunction(const char* name) {
  HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
  if (kernel == nullptr) return nullptr;
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(::GetProcAddress(kernel, name)));
}

}  // namespace

bool ProcessIsWow64() {
  const auto isWow64Process = KernelFunction<IsWow64ProcessFunction>("IsWow64Process");
  BOOL wow64 = FALSE;
  return isWow64Process != nullptr && isWow64Process(::GetCurrentProcess(), &wow64) && wow64;
}

// A 32-bit process on 64-bit Windows finds its system libraries in the WoW64
// folder: the system folder names the 64-bit libraries as soon as the host
// has turned file-system redirection off on the calling thread. Both
// functions are bound by name, as older releases lack them; a 64-bit process
// is no WoW64 process and keeps the system folder.
std::string SystemLibraryFolder() { return SystemLibraryFolder(ProcessIsWow64()); }

std::string SystemLibraryFolder(bool wow64) {
  if (wow64) {
    const auto wow64Folder = KernelFunction<FolderFunction>("GetSystemWow64DirectoryA");
    if (wow64Folder != nullptr) {
      std::string folder = FolderFrom(wow64Folder);
      if (!folder.empty()) return folder;
    }
  }
  return FolderFrom(&::GetSystemDirectoryA);
}

bool IsSystemLibraryName(const std::string& name) {
  // A name with a path in it is not a system library name.
  return !name.empty() && name.find_first_of("\\/:") == std::string::npos;
}

ModuleHandle LoadSystemLibrary(const std::string& name) {
  if (!IsSystemLibraryName(name)) return ModuleHandle();
  return LoadSystemLibraryFrom(SystemLibraryFolder(), name);
}

ModuleHandle LoadSystemLibraryFrom(const std::string& folder, const std::string& name) {
  if (!IsSystemLibraryName(name) || folder.empty()) return ModuleHandle();
  std::string path = folder;
  if (path.back() != '\\') path += '\\';
  path += name;
  // A full path is loaded from there alone; with the altered search order the
  // library's own dependencies are looked for in its folder first as well.
  return ModuleHandle(::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

}  // namespace Vurn::Platform
