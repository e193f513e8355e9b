// Installs a simulated station for one test and forgets what the collectors
// kept from the previous one.
#pragma once

#include <memory>

#include "hardware/mac_list.h"
#include "platform/sim/station.h"
#include "system/os_probes.h"

class StationTest {
 public:
  explicit StationTest(std::shared_ptr<Sim::Station> station) : station_(station), scope_(station) { Forget(); }
  ~StationTest() { Forget(); }
  Sim::Station& station() { return *station_; }

 private:
  static void Forget() {
    QV::System::ResetOsProbeCaches();
    QV::Hardware::ResetMacListCaches();
  }
  std::shared_ptr<Sim::Station> station_;
  Sim::ScopedStation scope_;
};
