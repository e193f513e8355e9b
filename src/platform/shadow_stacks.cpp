#include "platform/shadow_stacks.h"

#include "platform/win32.h"

namespace Vurn::Platform {
namespace {

// PROCESS_MITIGATION_POLICY's ProcessUserShadowStackPolicy, answered with a
// 4-byte set of flags of which bit 0 is EnableUserShadowStack.
constexpr int kUserShadowStackPolicy = 15;
constexpr DWORD kEnableUserShadowStack = 0x1u;

using GetPolicyFunction = BOOL(WINAPI*)(HANDLE process, int policy, PVOID buffer, SIZE_T length);

}  // namespace

bool UserShadowStacksOn() {
  HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
  if (kernel == nullptr) return false;
  const auto getPolicy = reinterpret_cast<GetPolicyFunction>(
      reinterpret_cast<void (*)()>(::GetProcAddress(kernel, "GetProcessMitigationPolicy")));
  if (getPolicy == nullptr) return false;
  DWORD flags = 0;
  if (getPolicy(::GetCurrentProcess(), kUserShadowStackPolicy, &flags, sizeof flags)) {
    return (flags & kEnableUserShadowStack) != 0;
  }
  // A release that knows no such policy refuses it as an invalid parameter.
  return ::GetLastError() != ERROR_INVALID_PARAMETER;
}

}  // namespace Vurn::Platform
