// The browser walk on simulated stations: from the host executable up to at
// most its grandparent, stopping at the first known browser.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "genes/browser_util.h"
#include "platform/sim/processes/station_processes.h"
#include "platform/sim/station.h"
#include "station_fixture.h"
#include "system/processes/host_module_path.h"

namespace Sim = Vurn::Platform::Sim;

namespace {

// Fields not set here keep the defaults of SimProcess; a test that needs another state, such as a
// process that cannot be opened, changes the list entry afterwards.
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
      // Ids rise by 10: the host is 1000 with parent 1010, the next image is 1010 with parent
      // 1020. The last image names a parent that is not in the list.
      const auto id = static_cast<std::uint32_t>(1000 + 10 * i);
      station().processes.processes.push_back(Process(id, id + 10, images[i]));
    }
    station().processes.hostExecutable = images.front();
    station().processes.hostProcessId = 1000;
  }
  // Each step to a parent costs one snapshot, so this count tells how far the walk went.
  int Snapshots() const { return Calls("CreateToolhelp32Snapshot"); }
  void ExpectReleased() const { EXPECT_EQ(OpenHandles(), 0); }

  Vurn::Genes::BrowserUtil util_;
};

TEST_F(BrowserWalk, HostThatIsABrowserNeedsNoWalk) {
  Chain({"C:\\Program Files\\Mozilla Firefox\\firefox.exe", "C:\\Windows\\explorer.exe"});
  const std::string path = util_.BrowserPath();
  // The host's own path comes back with its case kept, unlike a path found by walking, which comes
  // back in lower case.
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
  // Internet Explorer is recognised after the first step, so explorer.exe is not looked up.
  EXPECT_EQ(Snapshots(), 1);
  ExpectReleased();
}

TEST_F(BrowserWalk, TheWalkStartsFromTheHostsOwnProcess) {
  // Two copies of one Java runtime: the one listed first was started by
  // Firefox, the host by Internet Explorer.
  const std::string java = "C:\\Program Files\\Java\\jre6\\bin\\java.exe";
  // The order matters: 3000 stands before 3100 with the same image, so a search by path would find
  // 3000 and lead to Firefox. Starting from id 3100 leads to parent 2204, Internet Explorer.
  station().processes.processes = {Process(4, 0, ""),
                                   Process(1680, 1636, "C:\\Windows\\explorer.exe"),
                                   Process(2900, 1680, "C:\\Program Files\\Mozilla Firefox\\firefox.exe"),
                                   Process(3000, 2900, java),
                                   Process(2204, 1680, "C:\\Program Files\\Internet Explorer\\iexplore.exe"),
                                   Process(3100, 2204, java)};
  station().processes.hostExecutable = java;
  station().processes.hostProcessId = 3100;
  std::string path = util_.BrowserPath();
  EXPECT_EQ(util_.BrowserCode(path) + util_.FileProductVersion(path), "IE8.00.7601.17514");
  ExpectReleased();

  // The other copy, hosting the library, sees Firefox.
  station().processes.hostProcessId = 3000;
  path = util_.BrowserPath();
  EXPECT_EQ(path, "c:\\program files\\mozilla firefox\\firefox.exe");
  EXPECT_EQ(util_.BrowserCode(path), "MZ");
  // A grandparent is the parent's parent, whatever else runs the same program.
  station().processes.processes.push_back(Process(3200, 3100, java));
  // Placed ahead of the other java entries and started by explorer.exe, this copy would mislead a
  // search by path on the second step. By id the walk goes 3200, 3100, 2204.
  station().processes.processes.insert(station().processes.processes.begin() + 1, Process(3300, 1680, java));
  station().processes.hostProcessId = 3200;
  EXPECT_EQ(util_.BrowserCode(util_.BrowserPath()), "IE");
  ExpectReleased();
}

TEST_F(BrowserWalk, AtMostTwoStepsAreTaken) {
  Chain({"C:\\Apps\\plugin-host.exe", "C:\\Apps\\launcher.exe", "C:\\Program Files\\Java\\bin\\java.exe",
         "C:\\Program Files\\Opera\\opera.exe"});
  const std::string path = util_.BrowserPath();
  // The second step ends on java.exe, which is returned although it is no known browser; Opera,
  // one step further, is not reached.
  EXPECT_EQ(path, "c:\\program files\\java\\bin\\java.exe");
  // A program that is no known browser gets its base name in brackets as its code, so an empty
  // path gives "[]".
  EXPECT_EQ(util_.BrowserCode(path), "[java]");
  EXPECT_EQ(util_.FileBaseName(path), "java");
  EXPECT_EQ(Snapshots(), 2);
  ExpectReleased();
}

TEST_F(BrowserWalk, AParentThatCannotBeReadEndsTheWalkEmpty) {
  Chain({"C:\\Apps\\host.exe", "C:\\Program Files\\Google\\Chrome\\chrome.exe"});
  // Index 2 is the host's parent, chrome.exe: index 0 holds process 4 and index 1 the host.
  station().processes.processes[2].openable = false;
  const std::string path = util_.BrowserPath();
  EXPECT_EQ(path, "");
  EXPECT_EQ(util_.BrowserCode(path), "[]");
  EXPECT_EQ(util_.FileBaseName(path), "");
  EXPECT_EQ(Snapshots(), 1);  // the empty path is looked up no further

  // The host path was already read by the first walk, so it is reset before the station's value
  // changes.
  Vurn::System::ResetHostModulePath();
  station().processes.hostExecutable = "";  // the host path cannot be read
  EXPECT_EQ(util_.BrowserPath(), "");
  // The count stays at 1 from the first walk: an empty host path takes no step.
  EXPECT_EQ(Snapshots(), 1);
}

TEST_F(BrowserWalk, TheWalkAsksBrowserCodeVirtually) {
  // With this override the unknown host.exe passes as a browser at once. A non-virtual call would
  // not recognise it and would step on to chrome.exe, taking a snapshot.
  struct EverythingIsABrowser : Vurn::Genes::BrowserUtil {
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
  // The first translation, 000004b0, has no strings, so the version has to come from the second.
  // The file is also found by the walk's lower-case path although the profile spells it in mixed
  // case.
  EXPECT_EQ(util_.FileProductVersion(path), "5.1.7");
  EXPECT_EQ(util_.FileProductVersion("C:\\Apps\\Host.exe"), "");

  EXPECT_EQ(profiled.station().processes.hostProcessId, 8u);  // the listed process of the host's image
  // Of two instances of the host's program, "hostId" names the host.
  const char* twoHosts = R"({"processes": {"host": "C:\\A\\j.exe", %s
      "list": [{"id": 10, "parent": 1, "image": "C:\\A\\j.exe"}, {"id": 20, "parent": 2, "image": "C:\\A\\J.EXE"}]}})";
  // The filled template must fit in 512 bytes; snprintf would cut a longer one and the parse would
  // fail.
  char text[512];
  std::snprintf(text, sizeof text, twoHosts, "");
  EXPECT_EQ(Sim::LoadStationProfile(nlohmann::json::parse(text))->processes.hostProcessId, 10u);
  // The inserted text brings its own comma, so the empty insertion above also leaves valid JSON.
  std::snprintf(text, sizeof text, twoHosts, "\"hostId\": 20,");
  EXPECT_EQ(Sim::LoadStationProfile(nlohmann::json::parse(text))->processes.hostProcessId, 20u);

  // The parser's own exceptions do not derive from std::runtime_error, so this passes only if the
  // loader itself refuses the profile.
  EXPECT_THROW(Sim::LoadStationProfile(nlohmann::json::parse(R"({"processes": {"list": [{"id": 1, "pid": 2}]}})")),
               std::runtime_error);
  // The translation "0409" has four digits where the accepted ones above have eight.
  EXPECT_THROW(Sim::LoadStationProfile(nlohmann::json::parse(
                   R"({"files": {"C:\\a.exe": {"version": {"translations": ["0409"]}}}})")),
               std::runtime_error);
}

}  // namespace
