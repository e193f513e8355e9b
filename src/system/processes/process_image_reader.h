// Reads the image path of one process into a caller's buffer, in its Win32
// form; shared by the single look-up and the process list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/win32.h"
#include "system/processes/library_function.h"

namespace Vurn::System::Detail {

typedef DWORD(WINAPI* GetModuleFileNameExAFunction)(HANDLE process, HMODULE module, LPSTR fileName, DWORD size);
typedef BOOL(WINAPI* QueryFullProcessImageNameAFunction)(HANDLE process, DWORD flags, LPSTR exeName, PDWORD size);
using ModuleFileNameEx = LibraryFunction<GetModuleFileNameExAFunction>;
using FullProcessImageName = LibraryFunction<QueryFullProcessImageNameAFunction>;

// How this release reads another process's image path. From Vista on,
// kernel32's QueryFullProcessImageNameA with a handle opened for limited
// query alone: a right that protected processes and most services grant,
// and a query that a 32-bit process can make of a 64-bit one. Before Vista,
// psapi's GetModuleFileNameExA, which walks the process's module list and
// needs PROCESS_QUERY_INFORMATION and PROCESS_VM_READ.
struct ImagePathReader {
  std::unique_ptr<FullProcessImageName> fullName;
  std::unique_ptr<ModuleFileNameEx> moduleFileName;  // only without fullName
};

// Throws bad_library or bad_function when the release has neither way.
// Within a call (call not null) each library is loaded once.
ImagePathReader BindImagePathReader(Vurn::Request::Call* call = nullptr);

// buffer (size bytes) receives the lower-case path without "\??\", at most
// size - 1 characters of it, or the empty text when the process cannot be
// opened or named.
void ReadProcessImagePath(const ImagePathReader& reader, std::uint32_t pid, char* buffer, DWORD size);

}  // namespace Vurn::System::Detail

namespace Vurn::System {

// Native paths of another process come as "\??\C:\...": when text holds
// "\??\", the result is text without its first four characters, else text.
// text is NUL-terminated; the result is copied into out (size bytes, at most
// size - 1 characters and a NUL), which may be text itself.
void StripNtPathPrefix(const char* text, char* out, std::size_t size);

}  // namespace Vurn::System
