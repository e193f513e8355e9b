// Takes a function of a loaded library by name, typed; null when the library
// does not export it.
#pragma once

#include "platform/win32.h"

namespace Vurn::Platform {

template <typename Function>
Function BindFunction(HMODULE library, const char* name) {
  FARPROC address = ::GetProcAddress(library, name);
  // Through the one function type that converts to every other without a
  // warning.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

}  // namespace Vurn::Platform
