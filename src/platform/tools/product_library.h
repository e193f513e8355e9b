// Loads the product library the way a host does and binds its three plain
// exports (LoadLibraryA + GetProcAddress on Windows, dlopen on Linux).
#pragma once

#include <string>

namespace Vurn::Platform {

class ProductLibrary {
 public:
  using IdentifyFn = const char* (*)();
  using RequestFn = const char* (*)(const char*, const char*, const char*, const char*, const char*);
  using ConfirmFn = const char* (*)(const char*, const char*, const char*);

  ProductLibrary() = default;
  ~ProductLibrary();
  ProductLibrary(const ProductLibrary&) = delete;
  ProductLibrary& operator=(const ProductLibrary&) = delete;

  // path empty: the library beside this program (Windows) or in ../lib (Linux).
  bool Open(const std::string& path, std::string* error);

  IdentifyFn identify = nullptr;
  RequestFn request = nullptr;
  ConfirmFn confirm = nullptr;

  // Where the library is looked for when no path is given.
  static std::string DefaultPath();

 private:
  void* module_ = nullptr;
};

// Host build: makes the library answer from the station of a JSON profile
// (set before the library is loaded). false where there is no simulated
// station.
bool UseStationProfile(const std::string& path);

}  // namespace Vurn::Platform
