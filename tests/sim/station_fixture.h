// Installs a simulated station for one test and forgets what the library
// kept from the previous one: every process-wide cache is emptied on entry
// and on exit, so no value of one station leaks into the next.
#pragma once

#include <memory>

#include "genes/network_key.h"
#include "hardware/network/mac_list_cache.h"
#include "persist/state_file.h"
#include "platform/sim/station.h"
#include "system/os/os_probe_caches.h"
#include "system/processes/host_module_path.h"

class StationTest {
 public:
  explicit StationTest(std::shared_ptr<Sim::Station> station) : station_(station), scope_(station) { Forget(); }
  ~StationTest() { Forget(); }
  Sim::Station& station() { return *station_; }

  static void Forget() {
    QV::System::ResetOsProbeCaches();
    QV::System::ResetHostModulePath();
    QV::Hardware::ResetMacListCaches();
    Vurn::ResetNetworkKeyCache();
    Vurn::ResetStationNumberCache();
  }

 private:
  std::shared_ptr<Sim::Station> station_;
  Sim::ScopedStation scope_;
};
