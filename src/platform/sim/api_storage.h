// Simulated Win32 API: the storage functions, types and constants.
#pragma once

#include "platform/sim/api_base.h"
