// The real Windows API, plus the few layouts mingw-w64 lacks; every layout the
// code relies on has its size asserted in the area headers below.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winioctl.h>

#include "platform/win/layouts_system.h"
#include "platform/win/layouts_storage.h"
#include "platform/win/layouts_firmware.h"
#include "platform/win/layouts_network.h"
#include "platform/win/layouts_process.h"
#include "platform/win/layouts_inet.h"
