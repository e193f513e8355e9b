// Simulated Win32 API: the firmware functions, types and constants.
//
// GetSystemFirmwareTable (an export of "kernel32.dll") and the section
// functions of "ntdll.dll" (RtlInitUnicodeString, NtOpenSection,
// NtMapViewOfSection, NtUnmapViewOfSection) are reached only through
// GetProcAddress, as on releases that lack them, so none is declared here.
#pragma once

#include <cstddef>

#include "platform/sim/api_base.h"

#ifndef NT_SUCCESS
// NTSTATUS is signed and the error codes below have the top bit set, so they turn negative and
// fail this test.
#define NT_SUCCESS(status) (static_cast<NTSTATUS>(status) >= 0)
#endif

// Pastes a u onto the number, making 0xC0000001 into 0xC0000001u before the cast, so the argument
// must be a bare literal.
#define VURN_SIM_STATUS(value) (static_cast<NTSTATUS>(value##u))
#ifndef STATUS_SUCCESS
#define STATUS_SUCCESS (static_cast<NTSTATUS>(0))
#endif
#ifndef STATUS_UNSUCCESSFUL
#define STATUS_UNSUCCESSFUL VURN_SIM_STATUS(0xC0000001)
#endif
#ifndef STATUS_INVALID_HANDLE
#define STATUS_INVALID_HANDLE VURN_SIM_STATUS(0xC0000008)
#endif
#ifndef STATUS_INVALID_PARAMETER
#define STATUS_INVALID_PARAMETER VURN_SIM_STATUS(0xC000000D)
#endif
#ifndef STATUS_CONFLICTING_ADDRESSES
#define STATUS_CONFLICTING_ADDRESSES VURN_SIM_STATUS(0xC0000018)
#endif
#ifndef STATUS_NOT_MAPPED_VIEW
#define STATUS_NOT_MAPPED_VIEW VURN_SIM_STATUS(0xC0000019)
#endif
#ifndef STATUS_INVALID_VIEW_SIZE
#define STATUS_INVALID_VIEW_SIZE VURN_SIM_STATUS(0xC000001F)
#endif
#ifndef STATUS_ACCESS_DENIED
#define STATUS_ACCESS_DENIED VURN_SIM_STATUS(0xC0000022)
#endif
#ifndef STATUS_OBJECT_NAME_NOT_FOUND
#define STATUS_OBJECT_NAME_NOT_FOUND VURN_SIM_STATUS(0xC0000034)
#endif
#ifndef STATUS_SECTION_PROTECTION
#define STATUS_SECTION_PROTECTION VURN_SIM_STATUS(0xC000004E)
#endif

#ifndef PAGE_READONLY
#define PAGE_READONLY 0x02
#endif
#ifndef PAGE_READWRITE
#define PAGE_READWRITE 0x04
#endif

// The access rights are single bits to be combined: mapping for read and write is 0x0006.
#define SECTION_QUERY 0x0001
#define SECTION_MAP_WRITE 0x0002
#define SECTION_MAP_READ 0x0004
#define SECTION_MAP_EXECUTE 0x0008

#define OBJ_CASE_INSENSITIVE 0x00000040L

typedef struct _UNICODE_STRING {
  // With 2-byte characters, "ab" has Length 4 and MaximumLength 6.
  USHORT Length;         // bytes, terminator excluded
  USHORT MaximumLength;  // bytes, terminator included
  PWSTR Buffer;
} UNICODE_STRING, *PUNICODE_STRING;
typedef const UNICODE_STRING* PCUNICODE_STRING;

typedef struct _OBJECT_ATTRIBUTES {
  ULONG Length;
  HANDLE RootDirectory;
  PUNICODE_STRING ObjectName;
  ULONG Attributes;
  PVOID SecurityDescriptor;
  PVOID SecurityQualityOfService;
} OBJECT_ATTRIBUTES, *POBJECT_ATTRIBUTES;

typedef enum _SECTION_INHERIT { ViewShare = 1, ViewUnmap = 2 } SECTION_INHERIT;

// On 32 bits six 4-byte fields make 24. On 64 bits each ULONG is padded to 8 ahead of the pointer
// after it, so six times 8 makes 48.
static_assert(sizeof(OBJECT_ATTRIBUTES) == (sizeof(void*) == 4 ? 24 : 48),
              "OBJECT_ATTRIBUTES has the Windows layout");
// The section functions are called through pointers from GetProcAddress, so caller and callee must
// agree on the argument's size by themselves.
static_assert(sizeof(SECTION_INHERIT) == 4, "SECTION_INHERIT is passed as a 32-bit value");
