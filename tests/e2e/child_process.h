// Programs that play a host or a browser start other programs and wait for
// them: the one way these tests do it.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace ChildProcess {

inline std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The path of this program, which plays the other parts too.
inline std::string ThisProgram() {
  char path[MAX_PATH] = {};
  const DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::string(path, n < MAX_PATH ? n : 0);
}

// Starts program with the arguments; its process handle, or null (with a
// message).
inline HANDLE Start(const std::string& program, const std::string& arguments) {
  std::string line = Quoted(program) + " " + arguments;
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back('\0');
  STARTUPINFOA startup;
  std::memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child;
  std::memset(&child, 0, sizeof child);
  if (!::CreateProcessA(program.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &child)) {
    std::printf("FAIL: cannot start %s (error %lu)\n", program.c_str(), ::GetLastError());
    return nullptr;
  }
  ::CloseHandle(child.hThread);
  return child.hProcess;
}

// Waits for the process at most timeoutMs, ends it when it has not ended by
// then, and closes its handle; *ended tells which. Its exit code, or 1.
inline DWORD Finish(HANDLE process, DWORD timeoutMs, bool* ended = nullptr) {
  DWORD code = 1;
  bool done = false;
  if (process != nullptr) {
    done = ::WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0;
    if (done) {
      ::GetExitCodeProcess(process, &code);
    } else {
      ::TerminateProcess(process, 1);
    }
    ::CloseHandle(process);
  }
  if (ended != nullptr) *ended = done;
  return code;
}

}  // namespace ChildProcess
