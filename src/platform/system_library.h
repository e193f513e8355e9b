// Loads a system library from the system folder only (for a 32-bit process
// on 64-bit Windows: its WoW64 folder), never through the default search
// order, so that a DLL planted beside the host executable or in the current
// folder is never loaded in its place.
#pragma once

#include <string>

#include "platform/handles.h"

namespace QV::Platform {

ModuleHandle LoadSystemLibrary(const std::string& name);

// True for a 32-bit process on 64-bit Windows (IsWow64Process, bound by
// name: releases without it have no WoW64). Asked once per call.
bool ProcessIsWow64();

// The same library for the rest of the current call of the library: loaded
// at most once per call, also when it cannot be loaded, and released when the
// call ends. Outside a call it is loaded for this use alone and holder keeps
// it. Null when it cannot be loaded.
HMODULE LoadSystemLibraryForCall(const std::string& name, ModuleHandle& holder);

}  // namespace QV::Platform
