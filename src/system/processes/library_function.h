// One function of a system library, bound at run time by name, so that the
// library still loads on systems where an optional system library or one of
// its functions is missing. The library is loaded from the system folder
// only (never through the default search order, so a DLL of that name
// planted beside the host executable or in the current folder is never
// loaded). Within a call of the library (a call given) each library is
// loaded and each function bound once, and both are kept until the call
// ends; without a call the library is released when the object goes.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/handles.h"
#include "platform/win32.h"
#include "request/request_context.h"

namespace Vurn::System {

// The library cannot be loaded: "<library> nao encontrada".
class bad_library : public std::runtime_error {
 public:
  explicit bad_library(const std::string& libraryName);
};

// The library loaded but does not export the function:
// "Funcao <function>nao faz parte da biblioteca <library>".
class bad_function : public std::runtime_error {
 public:
  bad_function(const std::string& functionName, const std::string& libraryName);
};

// The untyped binding: the loaded library and the function's address.
class LibraryBinding {
 public:
  // Binds functionName, with the suffix "A" when ansi is set, once per call
  // (call not null); throws bad_library or bad_function (having released the
  // library).
  LibraryBinding(const std::string& libraryName, const std::string& functionName, bool ansi,
                 Vurn::Request::Call* call = nullptr);
  LibraryBinding(const LibraryBinding&) = delete;
  LibraryBinding& operator=(const LibraryBinding&) = delete;

  HMODULE module() const { return module_; }
  FARPROC function() const { return function_; }

 private:
  // Holds the library outside a call.
  Platform::ModuleHandle own_;
  HMODULE module_ = nullptr;
  FARPROC function_ = nullptr;
};

// Function is the pointer type of the system function, with its calling
// convention; calling the object calls the function.
template <typename Function>
class LibraryFunction : public LibraryBinding {
 public:
  LibraryFunction(const std::string& libraryName, const std::string& functionName, bool ansi,
                  Vurn::Request::Call* call = nullptr)
      : LibraryBinding(libraryName, functionName, ansi, call) {}

  // Through the one function type that converts to every other without a
  // warning.
  Function Get() const { return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(function())); }

  template <typename... Args>
  auto operator()(Args... args) const {
    return Get()(args...);
  }
};

}  // namespace Vurn::System
