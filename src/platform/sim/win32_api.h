// Our own subset of the Win32 API for the host build, written from what the
// collectors expect of it and answered by the simulated station
// (platform/sim/station.h). Names, layouts and constants follow Windows so
// that the collector code is the same on both sides.
#pragma once

#include "platform/sim/api_base.h"
#include "platform/sim/os/api_system.h"
#include "platform/sim/storage/api_storage.h"
#include "platform/sim/firmware/api_firmware.h"
#include "platform/sim/network/api_network.h"
#include "platform/sim/registry/api_registry.h"
#include "platform/sim/processes/api_process.h"
#include "platform/sim/inet/api_inet.h"
