// Windows layouts of the process collectors, with their sizes asserted.
#pragma once

#include <tlhelp32.h>
#include <winver.h>

// The 8-bit character layout; the code never asks for the UNICODE one.
static_assert(sizeof(PROCESSENTRY32) == (sizeof(void*) == 4 ? 296 : 304),
              "PROCESSENTRY32 (8-bit layout) is 296 bytes in a 32-bit process, 304 in a 64-bit one");
static_assert(sizeof(VS_FIXEDFILEINFO) == 52, "VS_FIXEDFILEINFO is 52 bytes");

#ifndef ERROR_PARTIAL_COPY
#define ERROR_PARTIAL_COPY 299L
#endif
