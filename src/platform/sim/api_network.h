// Simulated Win32 API: the network functions, types and constants.
#pragma once

#include "platform/sim/api_base.h"
