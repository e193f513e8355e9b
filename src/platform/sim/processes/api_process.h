// Simulated Win32 API: processes, module file names, the toolhelp snapshot,
// version resources and the file attribute query, with their types and
// constants.
//
// The functions of "psapi.dll" (EnumProcesses, GetModuleFileNameExA), of
// "version.dll" (GetFileVersionInfoSizeA, GetFileVersionInfoA,
// VerQueryValueA) and the toolhelp functions of "kernel32.dll"
// (CreateToolhelp32Snapshot, Process32First, Process32Next) are reachable
// only through LoadLibrary + GetProcAddress, as the collectors bind them; so
// they are not declared here.
#pragma once

#include "platform/sim/api_base.h"

// --- errors ----------------------------------------------------------------
#define ERROR_PARTIAL_COPY 299L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L

// --- processes -------------------------------------------------------------
#define PROCESS_VM_READ 0x0010u
#define PROCESS_QUERY_INFORMATION 0x0400u
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000u

// The id of the process that loaded the library.
DWORD WINAPI GetCurrentProcessId();

// Null (and the last error set) when the process does not exist (87) or may
// not be opened with that access (5).
HANDLE WINAPI OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);

// A null module is the executable of the calling process. Copies at most
// size - 1 characters and a NUL; returns the length copied, or size (with
// ERROR_INSUFFICIENT_BUFFER) when the name was cut; 0 on failure.
DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

// --- toolhelp --------------------------------------------------------------
#define TH32CS_SNAPHEAPLIST 0x00000001u
#define TH32CS_SNAPPROCESS 0x00000002u
#define TH32CS_SNAPTHREAD 0x00000004u
#define TH32CS_SNAPMODULE 0x00000008u

// The 8-bit character layout; th32DefaultHeapID is pointer sized, so the
// structure is 296 bytes in a 32-bit process and 304 in a 64-bit one.
typedef struct tagPROCESSENTRY32 {
  DWORD dwSize;
  DWORD cntUsage;
  DWORD th32ProcessID;
  ULONG_PTR th32DefaultHeapID;
  DWORD th32ModuleID;
  DWORD cntThreads;
  DWORD th32ParentProcessID;
  LONG pcPriClassBase;
  DWORD dwFlags;
  CHAR szExeFile[MAX_PATH];
} PROCESSENTRY32, *PPROCESSENTRY32, *LPPROCESSENTRY32;

static_assert(sizeof(PROCESSENTRY32) == (sizeof(void*) == 4 ? 296 : 304),
              "PROCESSENTRY32 is 296 bytes in a 32-bit process, 304 in a 64-bit one");

// --- version resources -----------------------------------------------------
#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u

typedef struct tagVS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;

static_assert(sizeof(VS_FIXEDFILEINFO) == 52, "VS_FIXEDFILEINFO is 52 bytes on Windows");

// --- file attributes -------------------------------------------------------
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u

// INVALID_FILE_ATTRIBUTES (and ERROR_FILE_NOT_FOUND) when nothing of that
// name exists in the station's file system.
DWORD WINAPI GetFileAttributesA(LPCSTR fileName);
