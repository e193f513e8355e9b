// The os and cpu sections of a station profile.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/sim/cpu/station_cpu.h"
#include "platform/sim/files/station_files.h"
#include "platform/sim/os/station_os.h"
#include "platform/sim/station.h"
#include "platform/x86.h"
#include "station_fixture.h"
#include "system/os/os_probes.h"

namespace Sim = Vurn::Platform::Sim;

namespace {

using nlohmann::json;

TEST(StationProfileOs, ReadsVersionNamesPowerAndMetrics) {
  auto station = Sim::LoadStationProfile(json::parse(R"({
    "os": {"version": {"platformId": 1, "major": 4, "minor": 10, "build": "0x040A08AE",
                       "csdVersion": " A ", "acceptsExtended": false},
           "computerName": "OFFICE-PC", "batteryFlag": 1, "systemMetrics": {"0x1000": 1},
           "volumeSerials": {"D:\\": "0x12345678"}}
  })"));
  // Numbers may be given as hexadecimal strings as well as JSON numbers.
  EXPECT_EQ(station->os.version.build, 0x040A08AEu);
  EXPECT_FALSE(station->os.version.acceptsExtended);
  EXPECT_EQ(station->os.version.servicePackMajor, 1);  // not named: the default stays
  // Naming one volume leaves just that one in the map.
  EXPECT_EQ(station->os.volumeSerials.size(), 1u);
  EXPECT_EQ(station->os.volumeSerials.at("D:\\"), 0x12345678u);

  StationTest scope(station);
  // The build is printed in decimal: 0x040A08AE is 67766446. The service pack stays out of the
  // text although the station holds 1, because this system refuses the extended version structure.
  EXPECT_EQ(Vurn::System::GetOsVersionText(), "1.4.10.67766446.0.0.32.0");
  EXPECT_EQ(Vurn::System::GetComputerNameText(), "OFFICE-PC");
  EXPECT_TRUE(Vurn::System::HasSystemBattery());
  // The answer comes from system metric 0x1000, SM_REMOTESESSION, which the profile sets to 1.
  EXPECT_TRUE(Vurn::System::IsRemoteSession());
}

TEST(StationProfileOs, NullComputerNameMakesTheCallFail) {
  auto station = Sim::LoadStationProfile(json::parse(R"({"os": {"computerName": null}})"));
  // A JSON null empties the optional, which differs from leaving the name out and keeping the
  // default.
  EXPECT_FALSE(station->os.computerName.has_value());
}

TEST(StationProfileOs, MovesTheWindowsFolderWithItsTime) {
  auto station = Sim::LoadStationProfile(json::parse(R"({
    "os": {"windowsFolder": "D:\\WINNT", "windowsFolderWriteTime": 129067776000000000}
  })"));
  // The folder is moved, not copied: its old entry must be gone.
  EXPECT_EQ(station->files.entries.count("c:\\windows"), 0u);
  StationTest scope(station);
  // The profile gives a FILETIME, in units of 100 ns since 1601, and the probe returns Unix
  // seconds: (129067776000000000 - 116444736000000000) / 10000000 = 1262304000.
  EXPECT_EQ(Vurn::System::GetWindowsFolderWriteTime(), 1262304000);
}

TEST(StationProfileOs, UnopenableWindowsFolder) {
  auto station = Sim::LoadStationProfile(json::parse(R"({"os": {"windowsFolderOpenable": false}})"));
  StationTest scope(station);
  // -1 marks a folder that cannot be opened, so it cannot be taken for a time of 0.
  EXPECT_EQ(Vurn::System::GetWindowsFolderWriteTime(), -1);
}

TEST(StationProfileCpu, LeavesReplaceTheDefaultsAndVendorAndBrandApplyAfter) {
  auto station = Sim::LoadStationProfile(json::parse(R"({
    "cpu": {"leaves": {"0x00000000": [1, 2, 3, 4], "1": ["0x00800F11", 0, 0, 0]},
            "vendor": "AuthenticAMD", "brand": "AMD Ryzen 5 3600 6-Core Processor"}
  })"));
  StationTest scope(station);
  using Vurn::Platform::CpuId;
  // The vendor replaces EBX, EDX and ECX of leaf 0, in that order, and leaves EAX as the profile's
  // leaf gave it. Each register holds four characters with the first in its lowest byte.
  EXPECT_EQ(CpuId(0).eax, 1u);
  EXPECT_EQ(CpuId(0).ebx, 0x68747541u);  // "Auth"
  EXPECT_EQ(CpuId(0).edx, 0x69746E65u);  // "enti"
  EXPECT_EQ(CpuId(0).ecx, 0x444D4163u);  // "cAMD"
  EXPECT_EQ(CpuId(1).eax, 0x00800F11u);
  // Setting a brand also raises the highest extended leaf, which tells callers that the three
  // brand leaves are there.
  EXPECT_EQ(CpuId(0x80000000u).eax, 0x80000004u);
  EXPECT_EQ(CpuId(0x80000002u).eax, 0x20444D41u);  // "AMD "
  // The brand has 33 characters and this leaf begins at character 32, so its EAX holds the final r
  // and EBX starts past the end.
  EXPECT_EQ(CpuId(0x80000004u).ebx, 0u);  // past the text: NUL padding
  EXPECT_EQ(CpuId(7).eax, 0u);  // dropped with the defaults
}

TEST(StationProfileCpu, DescriptorTablesAndBackdoor) {
  auto station = Sim::LoadStationProfile(json::parse(R"({
    "cpu": {"idtBase": "0xFFC18000", "ldtSelector": "0xDEAD", "taskRegister": 16384,
            "backdoor": {"versionEbx": "0x564D5868", "memorySize": 2048}}
  })"));
  // Stops here if the backdoor is absent, as reading through an empty optional is undefined.
  ASSERT_TRUE(station->cpu.backdoor.has_value());
  EXPECT_EQ(station->cpu.backdoor->memorySize, 2048u);
  EXPECT_EQ(station->cpu.idtBase, 0xFFC18000u);
  EXPECT_EQ(station->cpu.ldtSelector, 0xDEADu);
  EXPECT_EQ(station->cpu.taskRegister, 0x4000u);
  auto without = Sim::LoadStationProfile(json::parse(R"({"cpu": {"backdoor": null}})"));
  EXPECT_FALSE(without->cpu.backdoor.has_value());
}

TEST(StationProfile, RejectsMistakesWithAReadableMessage) {
  // Each text is valid JSON with one mistake: an unknown member, a number outside its range (a
  // battery flag is one byte), a malformed number, three registers instead of four, a leaf beyond
  // 32 bits, or a vendor of 13 characters where 12 fit.
  for (const char* profile : {
           R"({"os": {"computerNmae": "X"}})",
           R"({"os": {"version": {"majr": 5}}})",
           R"({"os": {"batteryFlag": 256}})",
           R"({"os": {"batteryFlag": -1}})",
           R"({"os": {"pageSize": "0x"}})",
           R"({"os": {"pageSize": "4k"}})",
           R"({"os": {"systemMetrics": {"remote": 1}}})",
           R"({"cpu": {"leaves": {"0": [1, 2, 3]}}})",
           R"({"cpu": {"leaves": {"0x100000000": [1, 2, 3, 4]}}})",
           R"({"cpu": {"vendor": "GenuineIntelX"}})",
           R"({"cpu": {"backdoor": {"magic": 1}}})",
       }) {
    // Exceptions of nlohmann::json do not derive from std::runtime_error, so one that escaped the
    // loader unchanged would fail this check.
    EXPECT_THROW(Sim::LoadStationProfile(json::parse(profile)), std::runtime_error) << profile;
  }
}

}  // namespace
