// The browser walk on simulated stations: from the host executable up to at
// most its grandparent, stopping at the first known browser.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "genes/browser_util.h"
#include "platform/sim/processes/station_processes.h"
#include "platform/sim/station.h"
#include "station_fixture.h"
#include "system/processes/host_module_path.h"

namespace {

Sim::SimProcess Process(std::uint32_t id, std::uint32_t parent, const std::string& image) {
  Sim::SimProcess p;
  p.id = id;
  p.parentId = parent;
  p.imagePath = image;
  return p;
}

class BrowserWalk : public StationFixture {
 protected:
  // The first image is the host's; each process's parent is the next one.
  void Chain(const std::vector<std::string>& images) {
    station().processes.processes = {Process(4, 0, "")};
    for (std::size_t i = 0; i < images.size(); ++i) {
      const auto id = static_cast<std::uint32_t>(1000 + 10 * i);
      station().processes.processes.push_back(Process(id, id + 10, images[i]));
    }
    station().processes.hostExecutable = images.front();
  }
  int Snapshots() const { return Calls("CreateToolhelp32Snapshot"); }
  void ExpectReleased() const { EXPECT_EQ(OpenHandles(), 0); }

  Vurn::BrowserUtil util_;
};

TEST_F(BrowserWalk, HostThatIsABrowserNeedsNoWalk) {
  Chain({"C:\\Program Files\\Mozilla Firefox\\firefox.exe", "C:\\Windows\\explorer.exe"});
  const std::string path = util_.BrowserPath();
  EXPECT_EQ(path, "C:\\Program Files\\Mozilla Firefox\\firefox.exe");
  EXPECT_EQ(util_.BrowserCode(path), "MZ");
  EXPECT_EQ(util_.FileBaseName(path), "firefox");
  EXPECT_EQ(Snapshots(), 0);
  EXPECT_EQ(station().calls.Count("EnumProcesses"), 0);
  ExpectReleased();
}

TEST_F(BrowserWalk, HostNameIsMatchedInLowerCaseAndReportedAsItIs) {
  Chain({"C:\\Program Files\\Mozilla Firefox\\FireFox.EXE"});
  const std::string path = util_.BrowserPath();
  EXPECT_EQ(util_.BrowserCode(path), "MZ");
  EXPECT_EQ(util_.FileBaseName(path), "FireFox");
  EXPECT_EQ(Snapshots(), 0);
}

TEST_F(BrowserWalk, JavaStartedByInternetExplorerTakesOneStep) {
  Chain({"C:\\Program Files\\Java\\jre6\\bin\\java.exe", "C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE",
         "C:\\Windows\\explorer.exe"});
  const std::string path = util_.BrowserPath();
  EXPECT_EQ(path, "c:\\program files\\internet explorer\\iexplore.exe");
  EXPECT_EQ(util_.BrowserCode(path), "IE");
  EXPECT_EQ(Snapshots(), 1);
  ExpectReleased();
}

TEST_F(BrowserWalk, AtMostTwoStepsAreTaken) {
  Chain({"C:\\Apps\\plugin-host.exe", "C:\\Apps\\launcher.exe", "C:\\Program Files\\Java\\bin\\java.exe",
         "C:\\Program Files\\Opera\\opera.exe"});
  const std::string path = util_.BrowserPath();
  EXPECT_EQ(path, "c:\\program files\\java\\bin\\java.exe");
  EXPECT_EQ(util_.BrowserCode(path), "[java]");
  EXPECT_EQ(util_.FileBaseName(path), "java");
  EXPECT_EQ(Snapshots(), 2);
  ExpectReleased();
}

TEST_F(BrowserWalk, AParentThatCannotBeReadEndsTheWalkEmpty) {
  Chain({"C:\\Apps\\host.exe", "C:\\Program Files\\Google\\Chrome\\chrome.exe"});
  station().processes.processes[2].openable = false;
  const std::string path = util_.BrowserPath();
  EXPECT_EQ(path, "");
  EXPECT_EQ(util_.BrowserCode(path), "[]");
  EXPECT_EQ(util_.FileBaseName(path), "");
  EXPECT_EQ(Snapshots(), 1);  // the empty path is looked up no further

  QV::System::ResetHostModulePath();
  station().processes.hostExecutable = "";  // the host path cannot be read
  EXPECT_EQ(util_.BrowserPath(), "");
  EXPECT_EQ(Snapshots(), 1);
}

TEST_F(BrowserWalk, TheWalkAsksBrowserCodeThroughTheInterface) {
  struct EverythingIsABrowser : Vurn::BrowserUtil {
    std::string BrowserCode(const std::string&) const override { return "XX"; }
  };
  Chain({"C:\\Apps\\host.exe", "C:\\Program Files\\Google\\Chrome\\chrome.exe"});
  EverythingIsABrowser util;
  EXPECT_EQ(util.BrowserPath(), "C:\\Apps\\host.exe");
  EXPECT_EQ(Snapshots(), 0);
}

TEST_F(BrowserWalk, DefaultDesktopRunsJavaUnderInternetExplorer) {
  const std::string path = util_.BrowserPath();
  EXPECT_EQ(util_.BrowserCode(path), "IE");
  EXPECT_EQ(util_.FileBaseName(path), "iexplore");
  EXPECT_EQ(util_.FileProductVersion(path), "8.00.7601.17514");
}

TEST_F(BrowserWalk, ProfileNamesTheProcessesAndTheirFiles) {
  const auto profile = nlohmann::json::parse(R"({
    "processes": {"host": "C:\\Apps\\Host.exe",
                  "list": [{"id": 8, "parent": 9, "image": "C:\\Apps\\Host.exe"},
                           {"id": 12, "parent": 8, "image": "C:\\Other.exe"},
                           {"id": 9, "parent": 4, "image": "\\??\\C:\\Program Files\\Safari\\Safari.exe"}]},
    "files": {"C:\\Program Files\\Safari\\Safari.exe":
                {"version": {"translations": ["000004b0", "040904b0"],
                             "strings": {"040904b0": {"ProductVersion": "5.1.7"}}}}}})");
  StationTest profiled(Sim::LoadStationProfile(profile));
  const std::string path = util_.BrowserPath();
  EXPECT_EQ(path, "c:\\program files\\safari\\safari.exe");
  EXPECT_EQ(util_.BrowserCode(path), "SA");
  EXPECT_EQ(util_.FileProductVersion(path), "5.1.7");
  EXPECT_EQ(util_.FileProductVersion("C:\\Apps\\Host.exe"), "");

  EXPECT_THROW(Sim::LoadStationProfile(nlohmann::json::parse(R"({"processes": {"list": [{"id": 1, "pid": 2}]}})")),
               std::runtime_error);
  EXPECT_THROW(Sim::LoadStationProfile(nlohmann::json::parse(
                   R"({"files": {"C:\\a.exe": {"version": {"translations": ["0409"]}}}})")),
               std::runtime_error);
}

}  // namespace
