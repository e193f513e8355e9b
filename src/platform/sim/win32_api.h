// Our own subset of the Win32 API for the host build, written from what the
// collectors expect of it and answered by the simulated station
// (platform/sim/station.h). Names, layouts and constants follow Windows so
// that the collector code is the same on both sides.
#pragma once

#include "platform/sim/api_base.h"
#include "platform/sim/api_system.h"
#include "platform/sim/api_storage.h"
#include "platform/sim/api_firmware.h"
#include "platform/sim/api_network.h"
#include "platform/sim/api_registry.h"
#include "platform/sim/api_process.h"
#include "platform/sim/api_inet.h"
