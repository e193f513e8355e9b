// Windows layouts of the system collectors, with their sizes asserted.
#pragma once

#include <cstddef>

// GetVersionExA tells the two structures apart by their size alone.
static_assert(sizeof(OSVERSIONINFOA) == 148, "OSVERSIONINFOA is 148 bytes");
static_assert(sizeof(OSVERSIONINFOEXA) == 156, "OSVERSIONINFOEXA is 156 bytes");
static_assert(offsetof(OSVERSIONINFOEXA, wServicePackMajor) == 148, "OSVERSIONINFOEXA extends OSVERSIONINFOA");
static_assert(sizeof(SYSTEM_POWER_STATUS) == 12, "SYSTEM_POWER_STATUS is 12 bytes");
static_assert(offsetof(SYSTEM_POWER_STATUS, BatteryFlag) == 1, "BatteryFlag is the second byte");
static_assert(sizeof(SYSTEM_INFO) == (sizeof(void*) == 4 ? 36 : 48), "SYSTEM_INFO layout");

#ifndef SM_REMOTESESSION
#define SM_REMOTESESSION 0x1000
#endif
#ifndef BATTERY_FLAG_NO_BATTERY
#define BATTERY_FLAG_NO_BATTERY 0x80
#endif
