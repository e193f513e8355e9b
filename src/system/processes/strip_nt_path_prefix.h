// Native paths of another process in their Win32 form.
#pragma once

#include <cstddef>

namespace Vurn::System {

// Native paths of another process come as "\??\C:\...": when text holds
// "\??\", the result is text without its first four characters, else text.
// text is NUL-terminated; the result is copied into out (size bytes, at most
// size - 1 characters and a NUL), which may be text itself.
void StripNtPathPrefix(const char* text, char* out, std::size_t size);

}  // namespace Vurn::System
