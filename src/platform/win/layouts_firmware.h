// Windows layouts of the firmware collectors, with their sizes asserted.
#pragma once

#include <winternl.h>

// The view-sharing argument of NtMapViewOfSection; mingw-w64's user-mode
// headers lack it.
#ifndef VURN_SECTION_INHERIT_DEFINED
#define VURN_SECTION_INHERIT_DEFINED
typedef enum _SECTION_INHERIT { ViewShare = 1, ViewUnmap = 2 } SECTION_INHERIT;
#endif
#ifndef SECTION_MAP_READ
#define SECTION_MAP_READ 0x0004
#endif
#ifndef OBJ_CASE_INSENSITIVE
#define OBJ_CASE_INSENSITIVE 0x00000040L
#endif
#ifndef STATUS_UNSUCCESSFUL
#define STATUS_UNSUCCESSFUL (static_cast<NTSTATUS>(0xC0000001u))
#endif

static_assert(sizeof(OBJECT_ATTRIBUTES) == (sizeof(void*) == 4 ? 24 : 48), "OBJECT_ATTRIBUTES layout");
static_assert(sizeof(UNICODE_STRING) == (sizeof(void*) == 4 ? 8 : 16), "UNICODE_STRING layout");
static_assert(sizeof(SECTION_INHERIT) == 4, "SECTION_INHERIT is passed as a 32-bit value");
