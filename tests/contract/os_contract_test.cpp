// The operating-system probes against the system's own answers to the calls
// they are built on: the version structures, the Windows folder, the remote
// session and the power status.
#include <cstdio>
#include <cstring>
#include <string>

#include "contract/contract_world.h"
#include "platform/win32.h"
#include "system/os/os_family_code.h"
#include "system/os/os_probes.h"

namespace {

namespace Sys = Vurn::System;

// Adds nothing to the base; it gives the tests here a suite name of their own.
class ContractOs : public Contract::Test {};

TEST_F(ContractOs, VersionTextAndFamilyAgreeWithTheVersionStructures) {
  OSVERSIONINFOEXA info;
  std::memset(&info, 0, sizeof info);
  // Must be set before the call, since GetVersionExA tells the long structure from the short one
  // by this size and fails on a size it does not know.
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info)));
  char expected[128];
  // Eight numbers joined by points. Platform 2, version 10.0, build 19045, no service pack,
  // product type 1 and suite mask 256 would give "2.10.0.19045.0.0.1.256".
  std::snprintf(expected, sizeof expected, "%lu.%lu.%lu.%lu.%u.%u.%u.%u", static_cast<unsigned long>(info.dwPlatformId),
                static_cast<unsigned long>(info.dwMajorVersion), static_cast<unsigned long>(info.dwMinorVersion),
                static_cast<unsigned long>(info.dwBuildNumber), info.wServicePackMajor, info.wServicePackMinor,
                info.wProductType, info.wSuiteMask);
  EXPECT_EQ(Sys::GetOsVersionText(), expected);

  // The short structure carries the same numbers.
  OSVERSIONINFOA brief;
  std::memset(&brief, 0, sizeof brief);
  brief.dwOSVersionInfoSize = sizeof brief;
  ASSERT_TRUE(::GetVersionExA(&brief));
  EXPECT_EQ(brief.dwMajorVersion, info.dwMajorVersion);
  EXPECT_EQ(brief.dwBuildNumber, info.dwBuildNumber);
  // The family is worked out again from the short structure, so the probe and the plain function
  // must agree on the same four numbers.
  EXPECT_EQ(Sys::GetOsFamilyCode(), Sys::OsFamilyFromVersion(brief.dwPlatformId, brief.dwMajorVersion,
                                                              brief.dwMinorVersion, brief.dwBuildNumber));
}

TEST_F(ContractOs, WindowsFolderIsTheOneTheSystemNames) {
  char folder[MAX_PATH] = {};
  // Returns the length without the NUL, 0 on failure, or the size needed when the buffer is too
  // small. The two checks below therefore prove that folder holds the whole path.
  const UINT n = ::GetWindowsDirectoryA(folder, MAX_PATH);
  ASSERT_GT(n, 0u);
  ASSERT_LT(n, static_cast<UINT>(MAX_PATH));
  EXPECT_EQ(std::string(Sys::GetWindowsDirectoryPath()), std::string(folder, n));
  // A real time, not a fallback: after 2000-01-01.
  EXPECT_GT(Sys::GetWindowsFolderWriteTime(), 946684800);
}

TEST_F(ContractOs, DesktopProbesAgreeWithTheMetricsAndThePowerStatus) {
  EXPECT_EQ(Sys::IsRemoteSession(), ::GetSystemMetrics(SM_REMOTESESSION) != 0);
  SYSTEM_POWER_STATUS status;
  std::memset(&status, 0, sizeof status);
  ASSERT_TRUE(::GetSystemPowerStatus(&status));
  // 128 is the flag for no system battery. The whole value is compared, so an unknown state (255)
  // counts as having one.
  EXPECT_EQ(Sys::HasSystemBattery(), status.BatteryFlag != 128);
}

}  // namespace
