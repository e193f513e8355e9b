// The station's processes and the host executable: what EnumProcesses,
// OpenProcess with GetModuleFileNameExA or QueryFullProcessImageNameA (from
// Vista on), the toolhelp snapshot and GetModuleFileNameA(null) report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Vurn::Platform::Sim {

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
  // A protected process (or a service that grants little): OpenProcess
  // grants PROCESS_QUERY_LIMITED_INFORMATION and SYNCHRONIZE only and refuses
  // any other right, PROCESS_VM_READ above all, with ERROR_ACCESS_DENIED.
  bool limitedAccessOnly = false;
  // A 64-bit process: a 32-bit one on 64-bit Windows (libraries.wow64)
  // cannot read its module list, so GetModuleFileNameExA fails with
  // ERROR_PARTIAL_COPY; QueryFullProcessImageNameA still names its image.
  bool sixtyFourBit = false;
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
  // The host runs with user-mode shadow stacks (hardware-enforced stack
  // protection), as GetProcessMitigationPolicy reports from Windows 10 2004
  // on. Windows then checks the target of every context change and ends the
  // process on one that is neither on the shadow stack nor registered:
  // resuming a faulted instruction elsewhere is such a change, and the
  // simulated processor records it in hostEndedByContextCheck.
  bool userShadowStacks = false;
  bool hostEndedByContextCheck = false;

  // A desktop where a Java runtime started by Internet Explorer hosts the
  // library.
  ProcessState();
};

}  // namespace Vurn::Platform::Sim
