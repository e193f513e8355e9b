// The operating-system probes on a real Windows API (Wine), each compared
// with what the system reports through a route only it has (the packed
// version, the environment, the power library). Their agreement with the
// calls the simulation has too is a contract case
// (tests/contract/os_contract_test.cpp).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/win32.h"
#include "system/os/os_family_code.h"
#include "system/os/os_probes.h"

namespace {

namespace Sys = Vurn::System;

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

TEST(WinOsProbes, ComputerNameIsTheEnvironmentsComputerName) {
  const std::string fromEnvironment = Upper(Environment("COMPUTERNAME"));
  ASSERT_FALSE(fromEnvironment.empty());
  const std::string name = Sys::GetComputerNameText();
  if (fromEnvironment.size() <= 15) {
    EXPECT_EQ(Upper(name), fromEnvironment);
  } else {
    EXPECT_EQ(name, "");  // never a cut name
  }
}

// GetVersion packs the same numbers into one value: major in the low byte,
// minor in the next, the build in the high word, bit 31 set on Windows 9x.
struct PackedVersion {
  std::uint32_t platform, major, minor, build;
};
PackedVersion FromGetVersion() {
  const DWORD packed = ::GetVersion();
  PackedVersion v;
  v.major = packed & 0xFF;
  v.minor = (packed >> 8) & 0xFF;
  v.platform = (packed & 0x80000000u) ? 1 : 2;
  v.build = (packed >> 16) & 0x7FFF;
  return v;
}

TEST(WinOsProbes, VersionTextAgreesWithGetVersion) {
  const PackedVersion v = FromGetVersion();
  const std::string text = Sys::GetOsVersionText();
  const std::string prefix = std::to_string(v.platform) + "." + std::to_string(v.major) + "." +
                             std::to_string(v.minor) + "." + std::to_string(v.build) + ".";
  EXPECT_EQ(text.rfind(prefix, 0), 0u) << text << " vs " << prefix;
  int dots = 0;
  for (char c : text) dots += c == '.';
  EXPECT_EQ(dots, 7) << text;
}

TEST(WinOsProbes, FamilyCodeIsTheMappingOfGetVersion) {
  Sys::ResetOsProbeCaches();
  const PackedVersion v = FromGetVersion();
  EXPECT_EQ(Sys::GetOsFamilyCode(), Sys::OsFamilyFromVersion(v.platform, v.major, v.minor, v.build));
  EXPECT_EQ(Sys::GetOsFamilyCode(), Sys::OsFamilyFromVersion(v.platform, v.major, v.minor, v.build));
}

TEST(WinOsProbes, RemoteSessionAgreesWithTheSessionName) {
  // Remote desktop sessions are named "RDP-Tcp#n"; the console is "Console".
  const bool rdp = Environment("SESSIONNAME").rfind("RDP-", 0) == 0;
  EXPECT_EQ(Sys::IsRemoteSession(), rdp);
}

TEST(WinOsProbes, WindowsFolderIsTheSystemRoot) {
  std::string root = Environment("SystemRoot");
  if (root.empty()) root = Environment("windir");
  ASSERT_FALSE(root.empty());
  EXPECT_EQ(Upper(Sys::GetWindowsDirectoryPath()), Upper(root));
}

TEST(WinOsProbes, WindowsFolderTimeAgreesWithItsAttributes) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(::GetFileAttributesExA(Sys::GetWindowsDirectoryPath(), GetFileExInfoStandard, &data));
  ASSERT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  ULARGE_INTEGER t;
  t.LowPart = data.ftLastWriteTime.dwLowDateTime;
  t.HighPart = data.ftLastWriteTime.dwHighDateTime;
  const std::int64_t expected = (static_cast<std::int64_t>(t.QuadPart) - 116444736000000000LL) / 10000000LL;
  const std::int64_t seconds = Sys::GetWindowsFolderWriteTime();
  EXPECT_EQ(seconds, expected);
  EXPECT_GT(seconds, 946684800);  // after 2000-01-01: a real time, not a fallback
  EXPECT_LE(seconds, static_cast<std::int64_t>(std::time(nullptr)) + 86400);
}

TEST(WinOsProbes, BatteryAgreesWithThePowerStatus) {
  SYSTEM_POWER_STATUS status;
  std::memset(&status, 0, sizeof status);
  ASSERT_TRUE(::GetSystemPowerStatus(&status));
  EXPECT_EQ(Sys::HasSystemBattery(), status.BatteryFlag != 128);
  // A second route where the system offers it: the battery state of the
  // power management library.
  HMODULE powrprof = ::LoadLibraryA("powrprof.dll");
  if (powrprof == nullptr) {
    GTEST_SKIP() << "no powrprof.dll";
  }
  using CallNtPowerInformationFn = LONG(WINAPI*)(int, PVOID, ULONG, PVOID, ULONG);
  auto call = reinterpret_cast<CallNtPowerInformationFn>(
      reinterpret_cast<void*>(::GetProcAddress(powrprof, "CallNtPowerInformation")));
  struct BatteryState {
    BOOLEAN AcOnLine, BatteryPresent, Charging, Discharging, Spare1[3];
    BYTE Tag;
    ULONG MaxCapacity, RemainingCapacity, Rate, EstimatedTime, DefaultAlert1, DefaultAlert2;
  } battery;
  std::memset(&battery, 0, sizeof battery);
  const LONG result = call == nullptr ? -1 : call(5 /* SystemBatteryState */, nullptr, 0, &battery, sizeof battery);
  ::FreeLibrary(powrprof);
  if (result != 0) {
    GTEST_SKIP() << "no battery state from the power library";
  }
  if (status.BatteryFlag != 255) {
    EXPECT_EQ(Sys::HasSystemBattery(), battery.BatteryPresent != 0);
  }
}

}  // namespace
