// Loads a system library from the system folder only, never through the
// default search order, so that a DLL planted beside the host executable or in
// the current folder is never loaded in its place.
#pragma once

#include <string>

#include "platform/handles.h"

namespace QV::Platform {

ModuleHandle LoadSystemLibrary(const std::string& name);

}  // namespace QV::Platform
