/*
 * Starts a test program as a child process and passes its step through an environment variable.
 * The child copies the parent's environment when created, so the variable is set just before and
 * removed straight after.
 */
#include "win/test_child.h"

#include <cstring>

namespace WinTest {

PROCESS_INFORMATION StartTestChild(const std::string& program, const std::string& filter, const char* variable,
                                   const std::string& value, bool quiet) {
  PROCESS_INFORMATION process;
  std::memset(&process, 0, sizeof process);
  std::string command = "\"" + program + "\" --gtest_brief=1 --gtest_filter=" + filter;
  STARTUPINFOA startup;
  std::memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  // The TRUE makes the NUL handle inheritable; the child receives it only because a quiet start
  // also asks CreateProcessA to inherit handles.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE nowhere = INVALID_HANDLE_VALUE;
  if (quiet) {
    nowhere = ::CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                            nullptr);
    if (nowhere == INVALID_HANDLE_VALUE) return process;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = nowhere;
    startup.hStdError = nowhere;
  }
  ::SetEnvironmentVariableA(variable, value.c_str());
  if (!::CreateProcessA(program.c_str(), &command[0], nullptr, nullptr, quiet ? TRUE : FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    std::memset(&process, 0, sizeof process);
  }
  ::SetEnvironmentVariableA(variable, nullptr);
  // The child has its own inherited copy, so closing the parent's handle does not cut off its
  // output.
  if (nowhere != INVALID_HANDLE_VALUE) ::CloseHandle(nowhere);
  return process;
}

}  // namespace WinTest
