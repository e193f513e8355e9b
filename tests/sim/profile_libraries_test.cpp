/*
 * Loads station profiles whose libraries section takes system libraries and functions away or
 * turns Wine on, then checks through Win32 calls and the Wine detection that the simulated process
 * sees the same.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/sim/station.h"
#include "platform/win32.h"
#include "station_fixture.h"
#include "vm/virtual_machine.h"

namespace Sim = Vurn::Platform::Sim;

namespace {

TEST(LibrariesProfile, MissingLibrariesAndFunctionsAndWine) {
  auto station = Sim::LoadStationProfile(nlohmann::json::parse(R"({"libraries": {
      "missingLibraries": ["PSAPI.dll"], "missingFunctions": ["Kernel32.DLL!GetSystemFirmwareTable"], "wine": true}})"));
  StationTest t(station);
  // The profile wrote PSAPI.dll, so names are matched without regard to case.
  EXPECT_EQ(LoadLibraryA("psapi.dll"), nullptr);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(GetProcAddress(kernel, "GetSystemFirmwareTable"), nullptr);
  EXPECT_TRUE(Vurn::Vm::DetectVirtualMachine(Vurn::Vm::VmKind::Wine));
}

TEST(LibrariesProfile, TheDefaultStationIsNoWineAndBadNamesAreRefused) {
  {
    StationTest t(Sim::MakeDefaultStation());
    EXPECT_FALSE(Vurn::Vm::DetectVirtualMachine(Vurn::Vm::VmKind::Wine));
  }
  // A function is named as library!function; a name without the separator is refused at loading,
  // and so is an unknown member.
  EXPECT_THROW(Sim::LoadStationProfile(nlohmann::json::parse(R"({"libraries": {"missingFunctions": ["nobang"]}})")),
               std::runtime_error);
  EXPECT_THROW(Sim::LoadStationProfile(nlohmann::json::parse(R"({"libraries": {"extra": 1}})")), std::runtime_error);
}

}  // namespace
