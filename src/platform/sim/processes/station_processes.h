// The station's processes and the host executable: what EnumProcesses,
// OpenProcess with GetModuleFileNameExA, the toolhelp snapshot and
// GetModuleFileNameA(null) report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Sim {

struct SimProcess {
  std::uint32_t id = 0;
  std::uint32_t parentId = 0;
  // As GetModuleFileNameExA reports it: a full path, possibly in the
  // "\??\C:\..." form of the native API; empty when the system cannot tell
  // (System, the idle process).
  std::string imagePath;
  // False for the processes of other users and protected ones: OpenProcess
  // refuses them with ERROR_ACCESS_DENIED.
  bool openable = true;
  std::uint32_t threads = 1;
  // The snapshot's szExeFile; empty = the base name of imagePath.
  std::string exeFile;
};

struct ProcessState {
  // GetModuleFileNameA(null): the executable of the process that loaded the
  // library.
  std::string hostExecutable;
  // GetCurrentProcessId: that process's id, one of the list's below.
  std::uint32_t hostProcessId = 0;
  // In the order the system enumerates them.
  std::vector<SimProcess> processes;
  // CreateToolhelp32Snapshot fails (out of memory, a restricted session).
  bool snapshotRefused = false;

  // A desktop where a Java runtime started by Internet Explorer hosts the
  // library.
  ProcessState();
};

}  // namespace Sim
