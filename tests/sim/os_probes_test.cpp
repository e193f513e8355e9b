// The operating-system and desktop probes against simulated stations.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/sim/files/station_files.h"
#include "platform/sim/os/station_os.h"
#include "platform/sim/sim_object.h"
#include "platform/sim/station.h"
#include "platform/win32.h"
#include "station_fixture.h"
#include "system/os/os_family_code.h"
#include "system/os/os_probes.h"

namespace Sim = Vurn::Platform::Sim;

namespace {

namespace Sys = Vurn::System;

// Each test starts from a fresh default station and from empty caches.
class OsProbes : public StationFixture {
 protected:
  // Changes only these four values. Service pack, product type and suite mask stay as the station
  // had them, and they appear in the version text.
  void SetVersion(std::uint32_t platform, std::uint32_t major, std::uint32_t minor, std::uint32_t build) {
    Sim::VersionState& v = station().os.version;
    v.platformId = platform;
    v.major = major;
    v.minor = minor;
    v.build = build;
  }
  void MakeXpSp3() {
    SetVersion(2, 5, 1, 2600);
    Sim::VersionState& v = station().os.version;
    v.csdVersion = "Service Pack 3";
    v.servicePackMajor = 3;
    v.servicePackMinor = 0;
    v.productType = 1;
    v.suiteMask = 0x100;
  }
  void MakeWindows98Se(const char* csd) {
    // Build 2222 with version 4.10 in its high 16 bits.
    SetVersion(1, 4, 10, 0x040A08AEu);
    station().os.version.csdVersion = csd;
    // Makes the system refuse the extended version structure, so a probe has to ask a second time
    // with the short one.
    station().os.version.acceptsExtended = false;
  }
};

// --- version text -----------------------------------------------------------

TEST_F(OsProbes, VersionTextOfXpSp3UsesTheExtendedStructure) {
  MakeXpSp3();
  // The order is platform, major, minor, build, service pack major and minor, product type, suite
  // mask; 0x100 prints as 256.
  EXPECT_EQ(Sys::GetOsVersionText(), "2.5.1.2600.3.0.1.256");
  EXPECT_EQ(Calls("GetVersionExA"), 1);
}

TEST_F(OsProbes, VersionTextOfWindows98SeFallsBackToTheShortStructure) {
  MakeWindows98Se(" A ");
  // The short structure has no service pack numbers, product type or suite mask. Three of those
  // places print 0, and the seventh carries the first byte of the service pack text, here a blank
  // (32).
  EXPECT_EQ(Sys::GetOsVersionText(), "1.4.10.67766446.0.0.32.0");
  EXPECT_EQ(Calls("GetVersionExA"), 2);
}

TEST_F(OsProbes, ShortVersionTextCarriesTheFirstServicePackByteSigned) {
  MakeWindows98Se("");
  EXPECT_EQ(Sys::GetOsVersionText(), "1.4.10.67766446.0.0.0.0");
  MakeWindows98Se("\xE9t\xE9");  // a code-page letter: byte 0xE9 is -23 as a signed byte
  // The t ends the first hex escape, since it is no hex digit, so the first byte is 0xE9 alone:
  // 233 - 256 = -23.
  EXPECT_EQ(Sys::GetOsVersionText(), "1.4.10.67766446.0.0.-23.0");
}

TEST_F(OsProbes, VersionTextPrintsTheBuildNumberSigned) {
  SetVersion(2, 6, 1, 0xFFFFFFFEu);
  // 0xFFFFFFFE read as a signed 32-bit number is -2. The last four values are those of the default
  // station.
  EXPECT_EQ(Sys::GetOsVersionText(), "2.6.1.-2.1.0.1.256");
}

TEST_F(OsProbes, VersionTextIsEmptyWhenTheSystemDoesNotAnswer) {
  station().os.version.fails = true;
  EXPECT_EQ(Sys::GetOsVersionText(), "");
  // Both the extended and the short request are made before the probe gives up.
  EXPECT_EQ(Calls("GetVersionExA"), 2);
}

// --- family code ------------------------------------------------------------

TEST_F(OsProbes, FamilyCodeIsKeptOnceRecognised) {
  MakeXpSp3();
  EXPECT_EQ(Sys::GetOsFamilyCode(), 512);
  SetVersion(2, 6, 1, 7601);  // the system changes; the kept code does not
  EXPECT_EQ(Sys::GetOsFamilyCode(), 512);
  EXPECT_EQ(Calls("GetVersionExA"), 1);
  // Forgets the kept code, so the next call asks the system again and sees version 6.1.
  Sys::ResetOsProbeCaches();
  EXPECT_EQ(Sys::GetOsFamilyCode(), 4096);
  EXPECT_EQ(Calls("GetVersionExA"), 2);
}

TEST_F(OsProbes, FamilyCodeOfVersion62IsNotKeptAndAskedEveryTime) {
  SetVersion(2, 6, 2, 9200);
  // Zero stands for a version that is not recognised, and it is not kept: three rounds make three
  // system calls.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Sys::GetOsFamilyCode(), 0);
  EXPECT_EQ(Calls("GetVersionExA"), 3);
}

TEST_F(OsProbes, FamilyCodeOfWindows98SeComesFromTheShortStructure) {
  MakeWindows98Se(" A ");
  EXPECT_EQ(Sys::GetOsFamilyCode(), 16);
  EXPECT_EQ(Calls("GetVersionExA"), 2);
}

TEST_F(OsProbes, FamilyCodeIsZeroAndRetriedWhenTheSystemDoesNotAnswer) {
  station().os.version.fails = true;
  EXPECT_EQ(Sys::GetOsFamilyCode(), 0);
  // The failure was not kept as an answer, so the same process gets the right code once the system
  // responds.
  station().os.version.fails = false;
  SetVersion(2, 4, 0, 1381);
  EXPECT_EQ(Sys::GetOsFamilyCode(), 128);
}

// --- computer name ------------------------------------------------------------

TEST_F(OsProbes, ComputerNameOfFifteenCharactersIsReturnedWhole) {
  // Fifteen characters and the NUL make 16 bytes, the longest name the probe can take.
  station().os.computerName = std::string("ABCDEFGHIJKLMNO");
  EXPECT_EQ(Sys::GetComputerNameText(), "ABCDEFGHIJKLMNO");
}

TEST_F(OsProbes, ComputerNameThatDoesNotFitIsNeverCut) {
  station().os.computerName = std::string("ABCDEFGHIJKLMNOP");
  EXPECT_EQ(Sys::GetComputerNameText(), "");
  // A station without any name gives the same empty text as a name that is too long.
  station().os.computerName.reset();
  EXPECT_EQ(Sys::GetComputerNameText(), "");
}

// The buffer rule the probe relies on, as Windows states it.
TEST_F(OsProbes, GetComputerNameAReportsTheSizeItNeeds) {
  station().os.computerName = std::string("ABCDEFGHIJKLMNOP");  // 16 characters
  char buffer[16];
  std::memset(buffer, 'x', sizeof buffer);
  DWORD size = sizeof buffer;
  // Cleared first, so that an error left over from an earlier call cannot satisfy the check below.
  SetLastError(0);
  EXPECT_FALSE(GetComputerNameA(buffer, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  // On failure the size counts the NUL (16 + 1); on success, below, it does not.
  EXPECT_EQ(size, 17u);
  EXPECT_EQ(buffer[0], 'x');

  char larger[17];
  size = sizeof larger;
  ASSERT_TRUE(GetComputerNameA(larger, &size));
  EXPECT_EQ(size, 16u);  // the length, the NUL not counted
  EXPECT_STREQ(larger, "ABCDEFGHIJKLMNOP");
}

// --- desktop --------------------------------------------------------------------

TEST_F(OsProbes, RemoteSessionFollowsItsOwnMetric) {
  EXPECT_FALSE(Sys::IsRemoteSession());
  station().os.systemMetrics[0x1001] = 1;  // a neighbouring metric does not count
  EXPECT_FALSE(Sys::IsRemoteSession());
  station().os.systemMetrics[0x1000] = 1;
  EXPECT_TRUE(Sys::IsRemoteSession());
}

TEST_F(OsProbes, SystemBatteryFollowsTheBatteryFlag) {
  struct Case {
    std::uint8_t flag;
    bool battery;
  };
  // No battery (desktop), high, charging, and "cannot tell", which counts as one.
  for (Case c : {Case{128, false}, Case{1, true}, Case{8, true}, Case{255, true}, Case{0, true}}) {
    station().os.batteryFlag = c.flag;
    // The cast makes a failure print the number; a std::uint8_t would be streamed as a character.
    EXPECT_EQ(Sys::HasSystemBattery(), c.battery) << int(c.flag);
  }
  // Flag 1 alone would mean a battery, so the false result comes from the failing call.
  station().os.batteryFlag = 1;
  station().os.powerStatusFails = true;
  EXPECT_FALSE(Sys::HasSystemBattery());
}

// --- Windows folder ---------------------------------------------------------------

TEST_F(OsProbes, WindowsFolderWriteTimeIsInSecondsSince1970) {
  // 2010-01-01 00:00:00 UTC as a FILETIME: (1262304000 * 10^7) + 116444736000000000.
  station().os.windowsFolderWriteTime = 129067776000000000ull;
  Sim::SyncWindowsFolder(station());
  // 129067776000000000 - 116444736000000000 = 12623040000000000 units of 100 ns; divided by 10^7
  // that is 1262304000 seconds.
  EXPECT_EQ(Sys::GetWindowsFolderWriteTime(), 1262304000);
  EXPECT_EQ(Calls("CreateFileA"), 1);
  EXPECT_EQ(Calls("GetFileTime"), 1);
  EXPECT_EQ(station().openHandles, 0);
}

TEST_F(OsProbes, WindowsFolderWriteTimeTruncatesTowardZero) {
  // Half a second after 1970, and half a second before it.
  station().os.windowsFolderWriteTime = 116444736000000000ull + 5000000ull;
  Sim::SyncWindowsFolder(station());
  EXPECT_EQ(Sys::GetWindowsFolderWriteTime(), 0);
  station().os.windowsFolderWriteTime = 116444736000000000ull - 5000000ull;
  Sim::SyncWindowsFolder(station());
  // -5000000 / 10^7 is -0.5 and becomes 0, where rounding down would give -1. The -1.5 seconds
  // below become -1 in the same way.
  EXPECT_EQ(Sys::GetWindowsFolderWriteTime(), 0);
  station().os.windowsFolderWriteTime = 116444736000000000ull - 15000000ull;
  Sim::SyncWindowsFolder(station());
  EXPECT_EQ(Sys::GetWindowsFolderWriteTime(), -1);
}

TEST_F(OsProbes, WindowsFolderThatCannotBeOpenedGivesMinusOne) {
  station().os.windowsFolderOpenable = false;
  Sim::SyncWindowsFolder(station());
  EXPECT_EQ(Sys::GetWindowsFolderWriteTime(), -1);
  EXPECT_EQ(station().openHandles, 0);
}

TEST_F(OsProbes, WindowsFolderMissingFromTheDiskGivesMinusOne) {
  // Entries are found under the path in lower case. Only the disk entry goes; the system still
  // names the folder.
  station().files.entries.erase("c:\\windows");
  EXPECT_EQ(Sys::GetWindowsFolderWriteTime(), -1);
}

TEST_F(OsProbes, WindowsFolderPathIsAskedOncePerProcess) {
  EXPECT_STREQ(Sys::GetWindowsDirectoryPath(), "C:\\Windows");
  station().os.windowsFolder = "D:\\WINNT";
  Sim::SyncWindowsFolder(station());
  // The path is asked for before the folder moves, so the first answer is the one kept, and the
  // write time probe goes by it too.
  EXPECT_STREQ(Sys::GetWindowsDirectoryPath(), "C:\\Windows");
  EXPECT_EQ(Calls("GetWindowsDirectoryA"), 1);
  // The kept path names a folder that no longer exists.
  EXPECT_EQ(Sys::GetWindowsFolderWriteTime(), -1);
  // Only after this reset do both probes see the new folder.
  Sys::ResetOsProbeCaches();
  EXPECT_STREQ(Sys::GetWindowsDirectoryPath(), "D:\\WINNT");
  EXPECT_EQ(Sys::GetWindowsFolderWriteTime(), 1288540800);  // the default station's time
}

TEST_F(OsProbes, WindowsFolderPathTooLongForItsBufferIsEmpty) {
  // 303 characters, more than MAX_PATH (260). A path that does not fit is given as empty, not cut,
  // and the write time is then -1.
  station().os.windowsFolder = "C:\\" + std::string(300, 'w');
  Sim::SyncWindowsFolder(station());
  EXPECT_STREQ(Sys::GetWindowsDirectoryPath(), "");
  EXPECT_EQ(Sys::GetWindowsFolderWriteTime(), -1);
}

// A device answers CreateFileA but keeps no times: GetFileTime fails and the
// time of a zero FILETIME remains.
class TimelessDevice : public Sim::SimDevice {};
// A namespace-scope object, so the resolver is registered before the tests run and stays for the
// whole program. It answers for this one path and returns null for others.
const Sim::DeviceResolverRegistration timelessDevice(
    [](Sim::Station&, const std::string& path) -> std::shared_ptr<Sim::SimDevice> {
      if (path == "\\\\.\\timeless") return std::make_shared<TimelessDevice>();
      return nullptr;
    });

TEST_F(OsProbes, WindowsFolderTimeThatCannotBeReadGivesTheEpochOf1601) {
  station().os.windowsFolder = "\\\\.\\timeless";
  // A zero FILETIME gives (0 - 116444736000000000) / 10^7 = -11644473600. That sets it apart from
  // the -1 of a folder that cannot be opened.
  EXPECT_EQ(Sys::GetWindowsFolderWriteTime(), -11644473600LL);
  // The handle is closed even though reading the time failed.
  EXPECT_EQ(station().openHandles, 0);
}

}  // namespace
