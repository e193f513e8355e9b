// Reads the image path of one process into a caller's buffer; shared by the
// single look-up and the process list.
#pragma once

#include <cstdint>

#include "platform/win32.h"
#include "system/processes/library_function.h"

namespace QV::System::Detail {

typedef DWORD(WINAPI* GetModuleFileNameExAFunction)(HANDLE process, HMODULE module, LPSTR fileName, DWORD size);
using ModuleFileNameEx = Wrapper::LibraryFunction<GetModuleFileNameExAFunction>;

// psapi.dll's GetModuleFileNameExA; throws bad_library or bad_function.
inline ModuleFileNameEx BindModuleFileNameEx(Vurn::Request::Call* call = nullptr) {
  return ModuleFileNameEx("psapi.dll", "GetModuleFileNameEx", true, call);
}

// buffer (size bytes) receives the lower-case path without "\??\", or the
// empty text when the process cannot be opened.
void ReadProcessImagePath(const ModuleFileNameEx& getModuleFileName, std::uint32_t pid, char* buffer, DWORD size);

}  // namespace QV::System::Detail
