// Simulated Win32 API: the firmware functions, types and constants.
#pragma once

#include "platform/sim/api_base.h"
