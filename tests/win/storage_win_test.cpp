// The volume serial against the volume of the opened root folder, a route
// only the real Windows API has (Wine here). The volume and drive serials
// against the system's own answers are contract cases
// (tests/contract/devices_contract_test.cpp).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "hardware/disks/volume_serial.h"
#include "platform/win32.h"

namespace {

using GetVolumeInformationByHandleWFn = BOOL(WINAPI*)(HANDLE, LPWSTR, DWORD, LPDWORD, LPDWORD, LPDWORD, LPWSTR, DWORD);

template <typename Function>
Function Kernel32(const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name)));
}

TEST(WinVolumeSerial, IsTheSerialOfTheOpenedRootFolder) {
  auto byHandle = Kernel32<GetVolumeInformationByHandleWFn>("GetVolumeInformationByHandleW");
  if (byHandle == nullptr) GTEST_SKIP() << "GetVolumeInformationByHandleW is missing";
  HANDLE root = CreateFileW(L"C:\\", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(root, INVALID_HANDLE_VALUE);
  DWORD serial = 0;
  const BOOL ok = byHandle(root, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0);
  CloseHandle(root);
  if (!ok) GTEST_SKIP() << "the system does not tell the volume of a handle";
  // Decimal digits only: no sign, no grouping, no leading zero.
  const std::string text = Vurn::Hardware::GetVolumeSerialNumber();
  unsigned long parsed = 0;
  ASSERT_EQ(std::sscanf(text.c_str(), "%lu", &parsed), 1);
  EXPECT_EQ(text, std::to_string(parsed));
  EXPECT_EQ(parsed, static_cast<unsigned long>(serial));
}

}  // namespace
