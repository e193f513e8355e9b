// One simulated station for one test. StationTest installs the station,
// empties every process-wide cache of the library on entry and on exit (so
// that nothing one station told the library is used on the next), and fails
// the test when a handle, key, module or view handed out while it lived is
// still open at its end.
//
// As a plain object, for a test or a case of its own:
//   StationTest t(Sim::MakeDefaultStation());
//   t.station().os.computerName = "X";
// As a GoogleTest fixture base, for every test of a fixture:
//   class MyTest : public StationFixture { ... };   // the default station
//   MyTest() : StationFixture(MyStation()) {}        // or one of its own
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "platform/process_caches.h"
#include "platform/sim/station.h"

class StationTest {
 public:
  explicit StationTest(std::shared_ptr<Vurn::Platform::Sim::Station> station)
      : station_(std::move(station)), scope_(station_), handlesAtStart_(station_->openHandles) {
    Forget();
  }
  ~StationTest() {
    const int left = OpenHandles();
    if (left != leftOnPurpose_) {
      Fail(std::to_string(left) + " handle(s) of the station still open at the end of the test" +
           (leftOnPurpose_ != 0 ? " (" + std::to_string(leftOnPurpose_) + " left on purpose: " + why_ + ")" : ""));
    }
    Forget();
  }
  StationTest(const StationTest&) = delete;
  StationTest& operator=(const StationTest&) = delete;

  Vurn::Platform::Sim::Station& station() { return *station_; }
  const std::shared_ptr<Vurn::Platform::Sim::Station>& shared() const { return station_; }

  // Handles handed out since the station was installed and not closed yet.
  int OpenHandles() const { return station_->openHandles - handlesAtStart_; }

  // For a test that leaves handles open on purpose (one that shows a leak):
  // the end check then wants exactly `count` open handles, no more, no fewer.
  void LeavesOpen(int count, const char* why) {
    leftOnPurpose_ = count;
    why_ = why;
  }

  // Empties every process-wide cache of the library.
  static void Forget() { Vurn::Platform::ResetProcessCachesForTesting(); }

 private:
  // Inside a test, a failure of that test; elsewhere (a tool making
  // reports), the end of the program, since its output cannot be trusted.
  static void Fail(const std::string& message) {
    if (testing::UnitTest::GetInstance()->current_test_info() != nullptr) {
      ADD_FAILURE() << message;
      return;
    }
    std::fprintf(stderr, "station fixture: %s\n", message.c_str());
    std::abort();
  }

  std::shared_ptr<Vurn::Platform::Sim::Station> station_;
  Vurn::Platform::Sim::ScopedStation scope_;
  int handlesAtStart_;
  int leftOnPurpose_ = 0;
  std::string why_;
};

// StationTest for every test of a GoogleTest fixture: the default station
// unless the derived fixture passes its own.
class StationFixture : public testing::Test, public StationTest {
 protected:
  StationFixture() : StationTest(Vurn::Platform::Sim::MakeDefaultStation()) {}
  explicit StationFixture(std::shared_ptr<Vurn::Platform::Sim::Station> station) : StationTest(std::move(station)) {}

  int Calls(const char* function) const { return shared()->calls.Count(function); }
};
