// The simulated process, toolhelp and version services, registered together
// with the station's process defaults (station_processes.cpp), the one object
// every station needs, so that the linker keeps them even from a static
// archive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/sim/processes/api_process.h"
#include "platform/sim/sim_internal.h"
#include "platform/sim/station.h"

namespace Sim {

// psapi.dll
BOOL WINAPI SimEnumProcesses(DWORD* processIds, DWORD size, DWORD* bytesReturned);
DWORD WINAPI SimGetModuleFileNameExA(HANDLE process, HMODULE module, LPSTR fileName, DWORD size);

// kernel32.dll, toolhelp
HANDLE WINAPI SimCreateToolhelp32Snapshot(DWORD flags, DWORD processId);
BOOL WINAPI SimProcess32First(HANDLE snapshot, LPPROCESSENTRY32 entry);
BOOL WINAPI SimProcess32Next(HANDLE snapshot, LPPROCESSENTRY32 entry);

// version.dll
DWORD WINAPI SimGetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle);
BOOL WINAPI SimGetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD size, LPVOID data);
BOOL WINAPI SimVerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length);

// The file system entry at a Windows path (any case, "/" or "\"), or null.
FileEntry* FindFileEntry(Station& station, const char* path);

// The "processes" and "files" sections of a JSON profile.
void LoadProcessesSection(const nlohmann::json& section, Station& station);
void LoadFilesSection(const nlohmann::json& section, Station& station);

}  // namespace Sim
