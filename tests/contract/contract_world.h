// Contract tests: behaviour that the simulated station and the real Windows
// API must both show. Each case under tests/contract/ is compiled into the
// simulated-station suite (host) and into the Wine suite, and runs in a
// ContractWorld that each suite gives: on the host a station set up with the
// data (tests/sim/contract_world_sim.cpp), under Wine the real system with
// data the test makes and removes again (tests/win/contract_world_win.cpp).
//
// A case uses only what both sides have: the Win32 functions the collectors
// call (platform/win32.h), the library's own code, and this world.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Contract {

struct ProcessInfo {
  std::uint32_t id = 0;
  std::string imagePath;  // as the system names it, in its own letter case
};

class World {
 public:
  virtual ~World() = default;

  // Handles of this process opened since the world began and not closed
  // yet; -1 where they cannot be counted exactly (Wine keeps handles of its
  // own, so there a leak shows on the simulated side).
  virtual int OpenHandles() = 0;
  // Every handle of this process as the system counts them: the station's
  // count on the host; under Wine the handle values it takes for valid
  // (Wine's GetProcessHandleCount answers 0), a quarter of a second's work,
  // so only for a case that needs it.
  virtual int HandlesOfThisProcess() = 0;

  // A key of the test's own under HKEY_CURRENT_USER (its path), existing and
  // empty; it goes with the world, with all beneath it.
  virtual std::string UserKey() = 0;
  // A key path under HKEY_CURRENT_USER that the code under test may create:
  // it is removed with the world (only when empty, for a key others share).
  virtual void RemoveUserKeyAfterwards(const std::string& path, bool onlyWhenEmpty) = 0;
  // A name no earlier test of this run has used.
  virtual std::string UniqueName(const std::string& prefix) = 0;

  // A folder of the test's own (its full path), existing and empty; it goes
  // with the world, with all in it.
  virtual std::string Folder() = 0;

  // This process and its executable.
  virtual ProcessInfo ThisProcess() = 0;
  // A process started by this one, running until the world goes.
  virtual ProcessInfo StartProcess() = 0;

  // A file with a version resource whose first translation has a
  // ProductVersion.
  virtual std::string VersionedFile() = 0;
};

// One world a test, made by the suite (one definition on each side).
std::unique_ptr<World> MakeWorld();

class Test : public testing::Test {
 protected:
  Test() : world_(MakeWorld()) {}
  World& world() { return *world_; }
  // The handles open now, to compare with later (-1 where the side cannot
  // count them); the world itself checks at its end that none is left.
  int HandleMark() { return world_->OpenHandles(); }
  void ExpectHandlesBackTo(int mark, const std::string& where = std::string()) {
    if (mark >= 0) {
      EXPECT_EQ(world_->OpenHandles(), mark) << "handles left open " << where;
    }
  }

 private:
  std::unique_ptr<World> world_;
};

}  // namespace Contract
