// Loads a system library from the system folder only (for a 32-bit process
// on 64-bit Windows: its WoW64 folder), never through the default search
// order, so that a DLL planted beside the host executable or in the current
// folder is never loaded in its place.
#pragma once

#include <string>

#include "platform/handles.h"

namespace QV::Platform {

ModuleHandle LoadSystemLibrary(const std::string& name);

// A plain file name: nothing that names a folder or a drive.
bool IsSystemLibraryName(const std::string& name);

// The same from a folder found by SystemLibraryFolder (empty: none).
ModuleHandle LoadSystemLibraryFrom(const std::string& folder, const std::string& name);

// Where this process finds its system libraries; empty when unknown.
std::string SystemLibraryFolder();

}  // namespace QV::Platform
