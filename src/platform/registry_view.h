// The registry view in which the library opens every key. On 64-bit Windows
// the keys under HKEY_LOCAL_MACHINE\Software have a 32-bit and a 64-bit view,
// and the 32-bit library reads the 32-bit one. The 64-bit library asks for
// that view too, so that both read the same machine values and keep the
// same counter on one station. The 32-bit library passes no flag: the
// releases before XP do not know it, and a 32-bit process reads that view
// anyway.
#pragma once

#include "platform/win32.h"

namespace Vurn::Platform {

#if defined(_WIN64)
constexpr REGSAM kRegistryView = KEY_WOW64_32KEY;
#else
constexpr REGSAM kRegistryView = 0;
#endif

}  // namespace Vurn::Platform
