// The system libraries of one call of the library: each loaded from the
// system folder at most once per call (the folder asked once), also when it
// cannot be loaded, and released when the call ends.
#pragma once

#include <string>

#include "platform/handles.h"
#include "platform/win32.h"
#include "request/request_context.h"

namespace Vurn::Request {

// The library for the rest of the call. Without a call it is loaded for
// this use alone and holder keeps it. Null when it cannot be loaded.
HMODULE LoadSystemLibraryForCall(Call* call, const std::string& name, Vurn::Platform::ModuleHandle& holder);

}  // namespace Vurn::Request
