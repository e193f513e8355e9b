// The contract cases' world on the host: a default station under the station
// fixture (so a case that leaves a handle open fails here), with what a case
// asks for made in the station itself.
#include <algorithm>

#include "contract/contract_world.h"
#include "platform/sim/processes/station_processes.h"
#include "platform/sim/registry/station_registry.h"
#include "platform/sim/station.h"
#include "platform/win32.h"
#include "station_fixture.h"

namespace Sim = Vurn::Platform::Sim;

namespace Contract {
namespace {

constexpr char kTestFolder[] = "C:\\VurnTests";

class StationWorld : public World {
 public:
  StationWorld() : fixture_(Sim::MakeDefaultStation()) {}

  int OpenHandles() override { return fixture_.OpenHandles(); }
  int HandlesOfThisProcess() override { return station().openHandles; }

  std::string UserKey() override {
    const std::string path = "Software\\VurnTests\\" + UniqueName("key");
    station().registry.Key(Sim::Hive::CurrentUser, path);
    return path;
  }
  // The station goes with the test, and all it holds.
  void RemoveUserKeyAfterwards(const std::string&, bool) override {}
  std::string UniqueName(const std::string& prefix) override { return prefix + "-" + std::to_string(++serial_); }

  std::string Folder() override {
    MakeFolder(kTestFolder);
    const std::string path = std::string(kTestFolder) + "\\" + UniqueName("folder");
    MakeFolder(path);
    return path;
  }

  ProcessInfo ThisProcess() override {
    const Sim::ProcessState& p = station().processes;
    const auto self = std::find_if(p.processes.begin(), p.processes.end(),
                                   [&](const Sim::SimProcess& s) { return s.imagePath == p.hostExecutable; });
    return {self == p.processes.end() ? 0u : self->id, p.hostExecutable};
  }

  ProcessInfo StartProcess() override {
    Sim::ProcessState& p = station().processes;
    std::uint32_t id = 4;
    for (const Sim::SimProcess& s : p.processes) id = std::max(id, s.id + 4);
    Sim::SimProcess child;
    child.id = id;
    child.parentId = ThisProcess().id;
    child.imagePath = Folder() + "\\vurn_contract_child.exe";
    p.processes.push_back(child);
    return {child.id, child.imagePath};
  }

  // The host executable of the default station, a program with its version.
  std::string VersionedFile() override { return station().processes.hostExecutable; }

 private:
  Sim::Station& station() { return fixture_.station(); }
  // Made as the system makes a folder, with the time it was made.
  static void MakeFolder(const std::string& path) { ::CreateDirectoryA(path.c_str(), nullptr); }

  StationTest fixture_;
  int serial_ = 0;
};

}  // namespace

std::unique_ptr<World> MakeWorld() { return std::make_unique<StationWorld>(); }

}  // namespace Contract
