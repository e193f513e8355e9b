// The one door to the operating system. Collectors include this header and
// call the Win32 functions they need. On Windows it is the system's own API;
// elsewhere it is our subset of it, answered by the simulated station.
#pragma once

#if defined(_WIN32)
#include "platform/win/windows_api.h"
#else
#include "platform/sim/win32_api.h"
#endif
