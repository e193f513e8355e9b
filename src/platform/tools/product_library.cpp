/*
 * Finds the product library relative to the running program, loads it and looks up its three
 * exports by name, with one implementation for Windows and one for Linux. Open keeps the module
 * handle in the object and the destructor gives it back, so the bound function pointers may be
 * called only while the object lives.
 */
#include "platform/tools/product_library.h"

#if defined(_WIN32)
#include "platform/win32.h"
#else
#include <dlfcn.h>
#include <stdlib.h>
#include <limits.h>
#include <unistd.h>
#endif

namespace Vurn::Platform {

#if defined(_WIN32)

std::string ProductLibrary::DefaultPath() {
  char path[MAX_PATH + 1] = {};
  DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir(path, n);
  std::size_t slash = dir.find_last_of("\\/");
  // The slash stays in dir: "C:\App\tool.exe" becomes "C:\App\", and the file name is appended
  // directly.
  dir = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
  return dir + "vurnmsb_library.dll";
}

bool ProductLibrary::Open(const std::string& path, std::string* error) {
  const std::string file = path.empty() ? DefaultPath() : path;
  HMODULE module = ::LoadLibraryA(file.c_str());
  if (module == nullptr) {
    *error = "cannot load " + file + " (error " + std::to_string(::GetLastError()) + ")";
    return false;
  }
  // Stored before the exports are checked, so that the destructor also frees a library that lacks
  // one of them.
  module_ = module;
  identify = reinterpret_cast<IdentifyFn>(reinterpret_cast<void*>(::GetProcAddress(module, "IdentificaEstacao")));
  request = reinterpret_cast<RequestFn>(reinterpret_cast<void*>(::GetProcAddress(module, "PegaSolicitacao")));
  confirm = reinterpret_cast<ConfirmFn>(reinterpret_cast<void*>(::GetProcAddress(module, "PegaConfirmacao")));
  if (identify == nullptr || request == nullptr || confirm == nullptr) {
    *error = file + " lacks one of its exports";
    return false;
  }
  return true;
}

ProductLibrary::~ProductLibrary() {
  if (module_ != nullptr) ::FreeLibrary(static_cast<HMODULE>(module_));
}

bool UseStationProfile(const std::string&) { return false; }

#else

std::string ProductLibrary::DefaultPath() {
  char path[PATH_MAX + 1] = {};
  // readlink adds no terminator and returns -1 on failure, so the string is built from n only when
  // it is positive. "/opt/x/bin/tool" leads to "/opt/x/bin/../lib/libvurnmsb_library.so".
  ssize_t n = ::readlink("/proc/self/exe", path, PATH_MAX);
  std::string dir = n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
  std::size_t slash = dir.find_last_of('/');
  dir = slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
  return dir + "/../lib/libvurnmsb_library.so";
}

bool ProductLibrary::Open(const std::string& path, std::string* error) {
  const std::string file = path.empty() ? DefaultPath() : path;
  // RTLD_NOW makes an unresolved function fail here, not at its first call; RTLD_LOCAL keeps the
  // library's symbols out of later lookups by other libraries.
  void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    // dlerror clears the message as it returns it, so it is read once and kept.
    const char* why = ::dlerror();
    *error = "cannot load " + file + (why != nullptr ? std::string(": ") + why : std::string());
    return false;
  }
  module_ = module;
  identify = reinterpret_cast<IdentifyFn>(::dlsym(module, "IdentificaEstacao"));
  request = reinterpret_cast<RequestFn>(::dlsym(module, "PegaSolicitacao"));
  confirm = reinterpret_cast<ConfirmFn>(::dlsym(module, "PegaConfirmacao"));
  if (identify == nullptr || request == nullptr || confirm == nullptr) {
    *error = file + " lacks one of its exports";
    return false;
  }
  return true;
}

ProductLibrary::~ProductLibrary() {
  if (module_ != nullptr) ::dlclose(module_);
}

// The 1 replaces a value already in the environment.
bool UseStationProfile(const std::string& path) { return ::setenv("VURN_STATION", path.c_str(), 1) == 0; }

#endif

}  // namespace Vurn::Platform
