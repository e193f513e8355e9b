// One call empties every cache the library keeps for the process: with the
// answers of one station kept, a second station still gets them until
// ResetProcessCachesForTesting, and its own answers after it.
#include <gtest/gtest.h>

#include <string>

#include "codec/seal_key.h"
#include "genes/network_key.h"
#include "hardware/network/mac_lists.h"
#include "hardware/vurn_hardware.h"
#include "options/station_key.h"
#include "persist/state_file.h"
#include "platform/process_caches.h"
#include "platform/sim/network/station_network.h"
#include "platform/sim/os/station_os.h"
#include "platform/sim/processes/station_processes.h"
#include "platform/sim/station.h"
#include "settings/built_in_seal.h"
#include "support/outside_a_call.h"
#include "system/os/os_family_code.h"
#include "system/os/os_probes.h"
#include "system/processes/host_module_path.h"
#include "vm/virtual_machine.h"

namespace Sim = Vurn::Platform::Sim;

namespace {

// What each process-wide cache holds. Writing a state file computes the
// station key afresh (without reuse), so no state file is touched between
// the answers compared; the number is opened under the key asked first.
struct Answers {
  std::string stationKey, stationNumber, networkKey, adapterMacs, netbiosMacs, hostPath, windowsFolder;
  int family = 0;
};

Answers Ask() {
  Answers a;
  a.stationKey = Support::StationKey(0x04);  // 0x04: the kept key is reused
  Vurn::Codec::SealKeys keys(Vurn::Settings::BuiltInSealParams());
  a.stationNumber = Vurn::Persist::GetStationNumber("", a.stationKey, keys);
  {
    Vurn::Hardware::CVurnHardware hardware;
    Vurn::Codec::SealKeys keys(Vurn::Settings::BuiltInSealParams());
    a.networkKey = Vurn::Genes::NetworkKey(hardware, Vurn::Vm::IsVirtualMachine(), keys, "duz", 0x08);
  }
  a.adapterMacs = Vurn::Hardware::GetAdapterMacList();
  a.netbiosMacs = Vurn::Hardware::GetNetBiosMacList(false);
  a.hostPath = Vurn::System::GetHostModulePath();
  a.windowsFolder = Vurn::System::GetWindowsDirectoryPath();
  a.family = Vurn::System::GetOsFamilyCode();
  return a;
}

// A second station that differs from the default one in every value above.
std::shared_ptr<Sim::Station> OtherStation() {
  auto s = Sim::MakeDefaultStation();
  s->os.computerName = std::string("OTHER-STATION");
  s->os.version.major = 5;  // Windows XP
  s->os.version.build = 2600;
  s->os.windowsFolder = "C:\\WINNT";
  Sim::SyncWindowsFolder(*s);
  s->processes.hostExecutable = "C:\\Other\\other.exe";
  for (Sim::NetworkAdapter& adapter : s->network.adapters) adapter.address[5] ^= 0x55;
  for (Sim::NetBiosLana& lana : s->network.netbios) lana.address[5] ^= 0x55;
  return s;
}

TEST(ProcessCaches, OneResetForgetsEveryCache) {
  Vurn::Platform::ResetProcessCachesForTesting();
  const auto first = Sim::MakeDefaultStation();
  const auto second = OtherStation();
  {
    Sim::ScopedStation on(second);
    ASSERT_TRUE(Support::WriteStateFile("", "222", nullptr));
  }
  Vurn::Platform::ResetProcessCachesForTesting();
  Answers before, kept, after;
  {
    Sim::ScopedStation on(first);
    ASSERT_TRUE(Support::WriteStateFile("", "111", nullptr));
    Support::StationNumber("");  // kept before the station key is
    before = Ask();
  }
  {
    Sim::ScopedStation on(second);
    kept = Ask();
    Vurn::Platform::ResetProcessCachesForTesting();
    after = Ask();
    Vurn::Platform::ResetProcessCachesForTesting();
  }
  EXPECT_EQ(before.stationNumber, "111");
  EXPECT_EQ(after.stationNumber, "222");
  const struct {
    const char* what;
    std::string before, kept, after;
  } values[] = {
      {"station number", before.stationNumber, kept.stationNumber, after.stationNumber},
      {"station key", before.stationKey, kept.stationKey, after.stationKey},
      {"network key", before.networkKey, kept.networkKey, after.networkKey},
      {"adapter MAC list", before.adapterMacs, kept.adapterMacs, after.adapterMacs},
      {"NetBIOS MAC list", before.netbiosMacs, kept.netbiosMacs, after.netbiosMacs},
      {"host path", before.hostPath, kept.hostPath, after.hostPath},
      {"Windows folder", before.windowsFolder, kept.windowsFolder, after.windowsFolder},
      {"family code", std::to_string(before.family), std::to_string(kept.family), std::to_string(after.family)},
  };
  for (const auto& v : values) {
    EXPECT_FALSE(v.before.empty()) << v.what;
    EXPECT_EQ(v.kept, v.before) << v.what << " is no cache";
    EXPECT_NE(v.after, v.before) << v.what << " was not forgotten";
  }
}

}  // namespace
