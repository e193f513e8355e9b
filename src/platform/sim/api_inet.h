// Simulated Win32 API: the inet functions, types and constants.
#pragma once

#include "platform/sim/api_base.h"
