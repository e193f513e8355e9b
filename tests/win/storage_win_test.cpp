// The volume and drive serials on a real Windows API (Wine here), compared
// with what the system reports through a second route.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "hardware/disks/disk_serial.h"
#include "hardware/disks/volume_serial.h"
#include "platform/win32.h"

namespace {

using GetVolumeInformationByHandleWFn = BOOL(WINAPI*)(HANDLE, LPWSTR, DWORD, LPDWORD, LPDWORD, LPDWORD, LPWSTR, DWORD);
using GetProcessHandleCountFn = BOOL(WINAPI*)(HANDLE, PDWORD);

template <typename Function>
Function Kernel32(const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name)));
}

// The open handles of this process: the system's count where it keeps one,
// else the handle values that the system takes for valid (Wine).
long HandleCount() {
  auto count = Kernel32<GetProcessHandleCountFn>("GetProcessHandleCount");
  DWORD n = 0;
  if (count != nullptr && count(GetCurrentProcess(), &n) && n != 0) return static_cast<long>(n);
  long valid = 0;
  for (ULONG_PTR value = 4; value < 0x10000; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++valid;
  }
  return valid;
}

TEST(WinVolumeSerial, IsTheSerialTheWideCallReports) {
  DWORD serial = 0;
  ASSERT_TRUE(GetVolumeInformationW(L"C:\\", nullptr, 0, &serial, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(QV::Hardware::GetVolumeSerialNumber(), std::to_string(static_cast<unsigned long>(serial)));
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
  const std::string text = QV::Hardware::GetVolumeSerialNumber();
  unsigned long parsed = 0;
  ASSERT_EQ(std::sscanf(text.c_str(), "%lu", &parsed), 1);
  EXPECT_EQ(text, std::to_string(parsed));
  EXPECT_EQ(parsed, static_cast<unsigned long>(serial));
}

// Whether or not the drive answers here, the reading releases its handles
// and what it reports passes the serial rule.
TEST(WinDiskSerial, ReleasesItsHandlesAndKeepsTheSerialRule) {
  const long before = HandleCount();
  QV::Hardware::DiskIdentity identity;
  std::memset(&identity, 0, sizeof identity);
  const bool read = QV::Hardware::ReadDiskIdentity(identity);
  const std::string serial = QV::Hardware::GetDiskSerialNumber();
  EXPECT_EQ(HandleCount(), before);
  EXPECT_EQ(read, !serial.empty());
  EXPECT_EQ(serial, std::string(identity.serial));
  if (read) {
    auto alnum = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    EXPECT_TRUE(alnum(serial[0]) || (serial.size() == 20 && alnum(serial[19]))) << serial;
    EXPECT_NE(identity.model[0], '\0');
  }
  // The first drive as the system opens it for us: when it cannot be opened
  // for reading and writing, no method can have read it.
  HANDLE drive = CreateFileA("\\\\.\\PhysicalDrive0", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE port = CreateFileA("\\\\.\\Scsi0:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (drive == INVALID_HANDLE_VALUE && port == INVALID_HANDLE_VALUE) {
    EXPECT_FALSE(read);
  }
  if (drive != INVALID_HANDLE_VALUE) CloseHandle(drive);
  if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
  std::printf("drive 0 serial here: '%s'\n", serial.c_str());
}

}  // namespace
