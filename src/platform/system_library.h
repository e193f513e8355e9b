// Loads a system library from the system folder only (for a 32-bit process
// on 64-bit Windows: its WoW64 folder), never through the default search
// order, so that a DLL planted beside the host executable or in the current
// folder is never loaded in its place.
#pragma once

#include <string>

#include "platform/handles.h"

namespace QV::Platform {

ModuleHandle LoadSystemLibrary(const std::string& name);

}  // namespace QV::Platform
