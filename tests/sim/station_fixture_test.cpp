// The station fixture fails a test that leaves a handle open, and accepts
// handles left open on purpose only in the number the test names.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/sim/station.h"
#include "platform/win32.h"
#include "station_fixture.h"

namespace Sim = Vurn::Platform::Sim;

namespace {

HKEY OpenSoftwareKey() {
  HKEY key = nullptr;
  EXPECT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
  return key;
}

// The station outlives each fixture, so that the key can still be closed.
TEST(StationFixtureItself, FailsATestThatLeavesAHandleOpen) {
  const auto station = Sim::MakeDefaultStation();
  HKEY key = nullptr;
  EXPECT_NONFATAL_FAILURE(
      {
        StationTest t(station);
        key = OpenSoftwareKey();
      },
      "1 handle(s) of the station still open");
  EXPECT_EQ(::RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(station->openHandles, 0);
}

TEST(StationFixtureItself, HandlesLeftOnPurposeMustBeExactlyThoseNamed) {
  const auto station = Sim::MakeDefaultStation();
  HKEY first = nullptr, second = nullptr;
  {
    StationTest t(station);
    first = OpenSoftwareKey();
    t.LeavesOpen(1, "the key closed below");
  }
  EXPECT_NONFATAL_FAILURE(
      {
        StationTest t(station);
        second = OpenSoftwareKey();
        t.LeavesOpen(2, "one more than it leaves");
      },
      "1 handle(s) of the station still open at the end of the test (2 left on purpose");
  EXPECT_EQ(::RegCloseKey(first), ERROR_SUCCESS);
  EXPECT_EQ(::RegCloseKey(second), ERROR_SUCCESS);
}

TEST(StationFixtureItself, CountsOnlyWhatWasOpenedWhileItLived) {
  const auto station = Sim::MakeDefaultStation();
  HKEY before = nullptr;
  {
    Sim::ScopedStation scope(station);
    before = OpenSoftwareKey();
  }
  {
    StationTest t(station);
    EXPECT_EQ(t.OpenHandles(), 0);
    HKEY key = OpenSoftwareKey();
    EXPECT_EQ(t.OpenHandles(), 1);
    EXPECT_EQ(::RegCloseKey(key), ERROR_SUCCESS);
  }
  EXPECT_EQ(::RegCloseKey(before), ERROR_SUCCESS);
}

}  // namespace
