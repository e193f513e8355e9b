// Loads a system library from the system folder only (for a 32-bit process
// on 64-bit Windows: its WoW64 folder), never through the default search
// order, so that a DLL planted beside the host executable or in the current
// folder is never loaded in its place.
#pragma once

#include <string>

#include "platform/handles.h"

namespace Vurn::Platform {

ModuleHandle LoadSystemLibrary(const std::string& name);

// A plain file name: nothing that names a folder or a drive.
bool IsSystemLibraryName(const std::string& name);

// The same from a folder found by SystemLibraryFolder (empty: none).
ModuleHandle LoadSystemLibraryFrom(const std::string& folder, const std::string& name);

// Where this process finds its system libraries; empty when unknown.
std::string SystemLibraryFolder();
// The same for a process whose ProcessIsWow64 answer is known.
std::string SystemLibraryFolder(bool wow64);

// True for a 32-bit process on 64-bit Windows (IsWow64Process, bound by
// name: releases without it have no WoW64). Asked afresh each time: a call
// keeps the answer (request/call_platform.h).
bool ProcessIsWow64();

}  // namespace Vurn::Platform
