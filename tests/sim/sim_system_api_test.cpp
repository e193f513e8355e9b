// The simulated system functions answer the way Windows does for the
// arguments a caller may pass, so that a wrong size is caught here.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/sim/files/sim_files.h"
#include "platform/sim/files/station_files.h"
#include "platform/sim/os/station_os.h"
#include "platform/sim/station.h"
#include "platform/win32.h"
#include "station_fixture.h"

namespace {

// Compares plain Win32 calls with the settings of the simulated station: a test changes the
// station's os or files data, makes the call and checks the result, the last error and what was
// written to the buffers. The fixture gives each test a fresh default station, so such changes do
// not reach the next test. File handles that were opened must be closed again, or the fixture's
// end check fails the test.
class SimSystemApi : public StationFixture {};

TEST_F(SimSystemApi, GetVersionExATellsTheStructuresApartBySize) {
  struct Case {
    DWORD size;
    bool acceptsExtended;
    bool succeeds;
  };
  // 148 bytes is OSVERSIONINFOA and 156 is OSVERSIONINFOEXA, which passes only when the station
  // accepts it. The neighbours 147, 152 and 157 show that the size must match exactly, not merely
  // be large enough.
  for (Case c : {Case{148, true, true}, Case{156, true, true}, Case{148, false, true}, Case{156, false, false},
                 Case{0, true, false}, Case{147, true, false}, Case{152, true, false}, Case{157, true, false}}) {
    station().os.version.acceptsExtended = c.acceptsExtended;
    OSVERSIONINFOEXA info;
    std::memset(&info, 0, sizeof info);
    info.dwOSVersionInfoSize = c.size;
    // Cleared first, so that an error code left by the previous case cannot satisfy the check
    // below.
    SetLastError(0);
    const BOOL ok = GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info));
    EXPECT_EQ(ok != FALSE, c.succeeds) << c.size << " " << c.acceptsExtended;
    if (!c.succeeds) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
      // A refused call must not fill the structure; the zero comes from the memset above.
      EXPECT_EQ(info.dwMajorVersion, 0u);
    }
  }
}

TEST_F(SimSystemApi, ShortVersionStructureLeavesTheExtendedFieldsAlone) {
  station().os.version.csdVersion = "Service Pack 3";
  OSVERSIONINFOEXA info;
  // A fill that no real answer contains: two untouched bytes read back as 0xABAB in
  // wServicePackMajor. The size must be set after it, or the fill would overwrite it.
  std::memset(&info, 0xAB, sizeof info);
  info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info)));
  EXPECT_EQ(info.dwPlatformId, 2u);
  EXPECT_STREQ(info.szCSDVersion, "Service Pack 3");
  EXPECT_EQ(info.wServicePackMajor, 0xABABu);
}

TEST_F(SimSystemApi, GetWindowsDirectoryAReportsTheSizeItNeeds) {
  station().os.windowsFolder = "C:\\WINNT";
  // "C:\WINNT" has 8 characters, so this buffer lacks room for the NUL alone, and the next one, of
  // 9, fits exactly.
  char small[8];
  EXPECT_EQ(GetWindowsDirectoryA(small, sizeof small), 9u);  // NUL included
  char buffer[9];
  EXPECT_EQ(GetWindowsDirectoryA(buffer, sizeof buffer), 8u);  // NUL excluded
  EXPECT_STREQ(buffer, "C:\\WINNT");
}

TEST_F(SimSystemApi, PowerStatusAndSystemInfoComeFromTheStation) {
  station().os.batteryFlag = BATTERY_FLAG_CHARGING;
  station().os.acLineStatus = AC_LINE_ONLINE;
  SYSTEM_POWER_STATUS power;
  std::memset(&power, 0, sizeof power);
  ASSERT_TRUE(GetSystemPowerStatus(&power));
  EXPECT_EQ(power.BatteryFlag, 8);
  EXPECT_EQ(power.ACLineStatus, 1);

  // Differs from the usual 4096, so a fixed answer would be noticed.
  station().os.pageSize = 8192;
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  EXPECT_EQ(info.dwPageSize, 8192u);
  EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
  EXPECT_EQ(info.dwNumberOfProcessors, station().os.numberOfProcessors);
  EXPECT_EQ(station().calls.Count("GetSystemInfo"), 1);
}

TEST_F(SimSystemApi, DefaultWindowsFolderIsAFolderOfTheStation) {
  // Entries are keyed by lower-case path. The lookup uses find because operator[] would add the
  // missing entry.
  auto it = station().files.entries.find("c:\\windows");
  ASSERT_NE(it, station().files.entries.end());
  EXPECT_TRUE(it->second.directory);
  // The folder's time is held in two places, the file entry and the os settings, and both must
  // agree.
  EXPECT_EQ(it->second.lastWriteTime, station().os.windowsFolderWriteTime);
  // A folder opens only with backup semantics.
  HANDLE plain = CreateFileA("C:\\Windows", 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(plain, INVALID_HANDLE_VALUE);
}

// Opens the file twice per case and checks sharing in both directions: the access of each handle
// must be allowed by the share mode of the other. Writing held with reads shared, for example,
// blocks a reader that shares only reading, and lets it in once it shares writing too.
TEST_F(SimSystemApi, CreateFileAHoldsAFileToTheSharingOfItsOpenHandles) {
  const char* path = "C:\\Windows\\shared.dat";
  station().files.entries[Vurn::Platform::Sim::FileKey(path)].contents = {'a', 'b'};
  const DWORD kRead = GENERIC_READ, kWrite = GENERIC_WRITE, kReadWrite = GENERIC_READ | GENERIC_WRITE;
  const DWORD kShareRead = FILE_SHARE_READ, kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  struct Case {
    DWORD heldAccess, heldShare, access, share;
    bool opens;
  };
  const Case cases[] = {
      {kRead, kShareRead, kRead, kShareRead, true},
      {kRead, kShareRead, kWrite, kShareAll, false},         // the held handle does not share writing
      {kWrite, kShareRead, kRead, kShareRead, false},        // the new one does not share writing
      {kWrite, kShareRead, kRead, kShareRead | FILE_SHARE_WRITE, true},
      {kWrite | DELETE, kShareAll, kRead, kShareRead | FILE_SHARE_WRITE, false},  // nor deleting
      {kWrite | DELETE, kShareAll, kRead, kShareAll, true},
      {kReadWrite, 0, kRead, kShareAll, false},              // an exclusive handle
      {kReadWrite, 0, 0, kShareRead, true},                  // attributes only: no data access
      {0, 0, kReadWrite, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.heldAccess << " " << c.heldShare << " then " << c.access
                                    << " " << c.share);
    HANDLE held = CreateFileA(path, c.heldAccess, c.heldShare, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    SetLastError(0);
    HANDLE second = CreateFileA(path, c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.opens);
    if (second != INVALID_HANDLE_VALUE) {
      // Closed at once, so that the replacement below is tested against the held handle alone.
      CloseHandle(second);
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    // A handle without data access blocks nobody, so the replacement would succeed there, empty
    // the file and leave its handle open.
    if (c.heldAccess != 0) {
      // A refused replacement leaves the contents alone.
      EXPECT_EQ(CreateFileA(path, kWrite, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
      EXPECT_EQ(station().files.entries[Vurn::Platform::Sim::FileKey(path)].contents.size(), 2u);
    }
    CloseHandle(held);
  }
  // Once every handle is closed, anything opens again.
  HANDLE exclusive = CreateFileA(path, kReadWrite | DELETE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // It asks to read, write and delete while sharing nothing, so any leftover handle with data
  // access would make it fail.
  EXPECT_NE(exclusive, INVALID_HANDLE_VALUE);
  CloseHandle(exclusive);
}

}  // namespace
