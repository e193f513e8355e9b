// Simulated Win32 API: the process functions, types and constants.
#pragma once

#include "platform/sim/api_base.h"
