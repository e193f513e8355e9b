// The process probes against simulated stations: image paths, the process
// list and its look-up, the parent walk and the host path, with missing
// system libraries and functions, and every handle released.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/sim/libraries/station_libraries.h"
#include "platform/sim/os/station_os.h"
#include "platform/sim/processes/station_processes.h"
#include "platform/sim/station.h"
#include "platform/win32.h"
#include "request/request_context.h"
#include "station_fixture.h"
#include "system/processes/host_module_path.h"
#include "system/processes/library_function.h"
#include "system/processes/processes.h"

namespace {

namespace Sys = Vurn::System;

// With openable false the process stays in the list and the snapshot, but its image path reads as
// empty.
Vurn::Platform::Sim::SimProcess Process(std::uint32_t id, std::uint32_t parent, const std::string& image,
                                        bool openable = true) {
  Vurn::Platform::Sim::SimProcess p;
  p.id = id;
  p.parentId = parent;
  p.imagePath = image;
  p.openable = openable;
  return p;
}

// The tests depend on the order of this table as well as its contents: entry 4 is process 2000,
// entry 5 is 2100 and 2300 comes last. Parent 1636 is deliberately not in it, and two processes
// share the Host.exe path, so a search by path has to choose between them.
class ProcessProbes : public StationFixture {
 protected:
  void SetUp() override {
    station().processes.hostExecutable = "C:\\Program Files\\Host\\Host.exe";
    station().processes.processes = {
        Process(0, 0, "", false),
        Process(4, 0, "", false),
        Process(352, 340, "\\??\\C:\\Windows\\system32\\csrss.exe", false),
        Process(1680, 1636, "C:\\Windows\\Explorer.EXE"),
        Process(2000, 1680, "\\??\\C:\\Program Files\\x\\y.exe"),
        Process(2100, 1680, "C:\\Program Files\\Host\\Host.exe"),
        Process(2200, 2100, "C:\\Program Files\\Other\\other.exe", false),
        Process(2300, 2100, "C:\\Program Files\\Host\\Host.exe"),
    };
  }
};

TEST_F(ProcessProbes, ImagePathIsLowerCaseWithoutTheNativePrefix) {
  EXPECT_EQ(Sys::GetProcessImagePath(2000), "c:\\program files\\x\\y.exe");
  EXPECT_EQ(Sys::GetProcessImagePath(1680), "c:\\windows\\explorer.exe");
  EXPECT_EQ(Calls("OpenProcess"), 2);
  EXPECT_EQ(Calls("CloseHandle"), 2);
}

// Within one call of the library the list, the snapshot, each image path and
// each system library are asked for once, and every library is released
// when the call ends; the next call reads the processes as they are then.
TEST_F(ProcessProbes, OneCallAsksEachOnceAndReleasesItsLibrariesAtTheEnd) {
  {
    Vurn::Request::Call call;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Sys::FindProcessIdByImagePath("c:\\program files\\host\\host.exe", &call), 2100u);
      EXPECT_EQ(Sys::GetParentProcessImagePath(2100, &call), "c:\\windows\\explorer.exe");
      EXPECT_EQ(Sys::GetProcessImagePath(2000, &call), "c:\\program files\\x\\y.exe");
    }
    // Three rounds of three look-ups share one list and one snapshot, because both are kept in the
    // call object passed to each.
    EXPECT_EQ(Calls("EnumProcesses"), 1);
    EXPECT_EQ(Calls("CreateToolhelp32Snapshot"), 1);
    EXPECT_EQ(Calls("OpenProcess"), 7 + 2);  // the seven listed, then the parent and 2000 on their own
    EXPECT_EQ(Calls("LoadLibraryExA"), 2);    // psapi and kernel32
    // The libraries stay loaded as long as the call object lives; its destructor at the closing
    // brace releases both.
    EXPECT_EQ(Calls("FreeLibrary"), 0);
  }
  EXPECT_EQ(Calls("FreeLibrary"), 2);
  // Entry 5 is process 2100. Moving it from parent 1680 to 2000 changes the right answer from
  // explorer.exe to y.exe, so a snapshot carried over from the earlier call would show up here.
  station().processes.processes[5].parentId = 2000;
  Vurn::Request::Call next;
  EXPECT_EQ(Sys::GetParentProcessImagePath(2100, &next), "c:\\program files\\x\\y.exe");
}

TEST_F(ProcessProbes, ImagePathIsEmptyForTheIdleProcessAndForWhatCannotBeOpened) {
  EXPECT_EQ(Sys::GetProcessImagePath(0), "");
  EXPECT_EQ(Calls("OpenProcess"), 0);  // nothing opened for pid 0
  EXPECT_EQ(Sys::GetProcessImagePath(2200), "");  // another user's
  EXPECT_EQ(Sys::GetProcessImagePath(9999), "");  // not running
  EXPECT_EQ(Calls("GetModuleFileNameExA"), 0);
}

TEST_F(ProcessProbes, ImagePathIsBoundedByItsBuffer) {
  // 3 + 300 + 6 = 309 characters: too long for the single look-up, which keeps 259 and a NUL, but
  // well within the 512 bytes of a list record.
  const std::string longPath = "C:\\" + std::string(300, 'D') + "\\a.exe";
  station().processes.processes.push_back(Process(3000, 4, longPath));
  const std::string lower = "c:\\" + std::string(300, 'd') + "\\a.exe";
  // 260 bytes for the single look-up, 512 for the list.
  EXPECT_EQ(Sys::GetProcessImagePath(3000), lower.substr(0, 259));
  std::vector<Sys::ProcessRecord> list;
  ASSERT_TRUE(Sys::EnumerateProcesses(list));
  // Process 3000 was added last and the list keeps the system's order, so it is the last record.
  EXPECT_STREQ(list.back().imagePath, lower.c_str());
}

TEST_F(ProcessProbes, ListHasEveryProcessButTheIdleOneInSystemOrder) {
  std::vector<Sys::ProcessRecord> list(1);
  list[0].id = 77;  // the list is appended to
  ASSERT_TRUE(Sys::EnumerateProcesses(list));
  const std::vector<std::pair<std::uint32_t, std::string>> expected = {
      {77, ""},
      {4, ""},
      {352, ""},  // cannot be opened: listed with the empty path
      {1680, "c:\\windows\\explorer.exe"},
      {2000, "c:\\program files\\x\\y.exe"},
      {2100, "c:\\program files\\host\\host.exe"},
      {2200, ""},
      {2300, "c:\\program files\\host\\host.exe"},
  };
  // Seven processes plus the record that was there before. This has to be an ASSERT, since the
  // loop below indexes the list by the expected count.
  ASSERT_EQ(list.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(list[i].id, expected[i].first) << i;
    EXPECT_EQ(std::string(list[i].imagePath), expected[i].second) << i;
  }
}

TEST_F(ProcessProbes, ListExaminesAtMost1024Processes) {
  station().processes.processes.clear();
  // Ids run from 4 to 4400 in steps of 4, so the position of a process can be told from its id.
  // None of them is the idle process, which would be left out of the count.
  for (std::uint32_t id = 1; id <= 1100; ++id) station().processes.processes.push_back(Process(id * 4, 0, "C:\\p.exe"));
  std::vector<Sys::ProcessRecord> list;
  ASSERT_TRUE(Sys::EnumerateProcesses(list));
  ASSERT_EQ(list.size(), 1024u);
  // Id 4096 belongs to the 1024th process: the list keeps the front of the system's order and
  // drops the last 76.
  EXPECT_EQ(list.back().id, 1024u * 4);
}

// The searched path is lowered before it is compared with the listed paths, which are lower case
// already. Nothing else about it is adjusted, so a blank or a native prefix makes it a different
// path, and 0 stands for no match.
TEST_F(ProcessProbes, FindByImagePathComparesInLowerCase) {
  const struct {
    const char* path;
    std::uint32_t id;
  } cases[] = {
      {"C:\\Program Files\\X\\Y.EXE", 2000},
      {"c:\\program files\\x\\y.exe", 2000},
      {"c:\\program files\\x\\y.exe ", 0},       // a trailing blank is a different path
      {"\\??\\C:\\Program Files\\x\\y.exe", 0},  // listed without the prefix
      {"C:\\Program Files\\Host\\host.exe", 2100},  // the first of two
      {"c:\\windows\\system32\\csrss.exe", 0},   // cannot be opened
      {"", 0},  // not one of the processes listed with the empty path
      {"C:\\nowhere.exe", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Sys::FindProcessIdByImagePath(c.path), c.id) << c.path;
}

// Before Vista the image path comes from psapi alone; from Vista on from
// kernel32's QueryFullProcessImageNameA, so psapi is needed for the list only.
TEST_F(ProcessProbes, MissingPsapiOrOneOfItsFunctionsGivesNoAnswer) {
  // A null library or function means that nothing of that kind is missing in the case. The two
  // results are kept apart because the image path and the list can rest on different functions:
  // without EnumProcesses on version 5, a single path still works while the list does not.
  const struct {
    std::uint32_t major;
    const char* library;
    const char* function;
    bool imagePathWorks;
    bool listWorks;
  } cases[] = {
      {5, "psapi.dll", nullptr, false, false},
      {5, nullptr, "psapi.dll!GetModuleFileNameExA", false, false},
      {5, nullptr, "psapi.dll!EnumProcesses", true, false},
      {6, "psapi.dll", nullptr, true, false},
      {6, nullptr, "psapi.dll!GetModuleFileNameExA", true, true},
      {6, nullptr, "psapi.dll!EnumProcesses", true, false},
      // A Vista-on kernel32 without the function falls back to psapi.
      {6, "psapi.dll", "kernel32.dll!QueryFullProcessImageNameA", false, false},
  };
  for (const auto& c : cases) {
    station().os.version.major = c.major;
    // The station outlives each round of the loop, so what the previous case took away has to be
    // put back first.
    station().libraries.missingLibraries.clear();
    station().libraries.missingFunctions.clear();
    if (c.library != nullptr) station().libraries.missingLibraries.insert(c.library);
    if (c.function != nullptr) station().libraries.missingFunctions.insert(c.function);
    const std::string what = std::to_string(c.major) + " " + (c.library != nullptr ? c.library : c.function);
    std::vector<Sys::ProcessRecord> list;
    // Binding a missing library or function throws bad_library or bad_function. The probes have to
    // catch these themselves and answer with an empty path, false or 0.
    EXPECT_NO_THROW({
      EXPECT_EQ(Sys::GetProcessImagePath(1680), c.imagePathWorks ? "c:\\windows\\explorer.exe" : "") << what;
      EXPECT_EQ(Sys::EnumerateProcesses(list), c.listWorks) << what;
      EXPECT_EQ(Sys::FindProcessIdByImagePath("C:\\Windows\\Explorer.exe"), c.listWorks ? 1680u : 0u) << what;
      EXPECT_EQ(Sys::GetParentProcessImagePath(2000), c.imagePathWorks ? "c:\\windows\\explorer.exe" : "") << what;
    });
    // A failed enumeration leaves no partial records behind.
    EXPECT_EQ(list.empty(), !c.listWorks) << what;
  }
}

TEST_F(ProcessProbes, LibraryFunctionNamesWhatIsMissingAndReleasesTheLibrary) {
  typedef DWORD(WINAPI * GetModuleFileNameExAFunction)(HANDLE, HMODULE, LPSTR, DWORD);
  using Binding = Sys::LibraryFunction<GetModuleFileNameExAFunction>;
  station().libraries.missingFunctions.insert("psapi.dll!GetModuleFileNameExA");
  try {
    // The last argument asks for the 8-bit variant: an A is added to the name, which is why the
    // message below speaks of GetModuleFileNameExA.
    Binding bound("psapi.dll", "GetModuleFileNameEx", true);
    ADD_FAILURE() << "bound a missing function";
  } catch (const Sys::bad_function& e) {
    EXPECT_STREQ(e.what(), "Funcao GetModuleFileNameExAnao faz parte da biblioteca psapi.dll");
  }
  // The library was loaded before the function turned out to be missing. As the constructor threw,
  // the destructor of the binding never runs, so the release has to happen on the way out of the
  // constructor.
  EXPECT_EQ(Calls("FreeLibrary"), 1);

  // The function is still marked as missing too; bad_library shows that the library is checked
  // before the function.
  station().libraries.missingLibraries.insert("psapi.dll");
  try {
    Binding bound("psapi.dll", "GetModuleFileNameEx", true);
    ADD_FAILURE() << "loaded a missing library";
  } catch (const Sys::bad_library& e) {
    EXPECT_STREQ(e.what(), "psapi.dll nao encontrada");
  }
}

TEST_F(ProcessProbes, LibrariesAreLoadedFromTheSystemFolderOnly) {
  station().libraries.systemFolder = "D:\\WinNT\\System32";
  // Drops requests recorded earlier, which could name the previous system folder and fail the
  // check below.
  station().libraries.loadRequests.clear();
  EXPECT_EQ(Sys::GetParentProcessImagePath(2000), "c:\\windows\\explorer.exe");
  // Without a recorded request the loop below would check nothing and still pass.
  ASSERT_FALSE(station().libraries.loadRequests.empty());
  for (const std::string& request : station().libraries.loadRequests) {
    // rfind with position 0 can match only at the start, so this tests for the prefix.
    EXPECT_EQ(request.rfind("D:\\WinNT\\System32\\", 0), 0u) << request;
  }
}

TEST_F(ProcessProbes, ParentWalkGivesTheParentsImagePath) {
  const struct {
    std::uint32_t pid;
    const char* parent;
  } cases[] = {
      {2000, "c:\\windows\\explorer.exe"},
      {2300, "c:\\program files\\host\\host.exe"},
      {1680, ""},  // its parent has exited
      {4, ""},     // its parent is the idle process
      {2200, "c:\\program files\\host\\host.exe"},  // a process that cannot be opened still has its parent listed
      {9999, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Sys::GetParentProcessImagePath(c.pid), c.parent) << c.pid;
  // No call object is passed, so each of the six look-ups takes a snapshot of its own, including
  // the one for the unknown pid.
  EXPECT_EQ(Calls("CreateToolhelp32Snapshot"), 6);
  EXPECT_EQ(Sys::GetParentProcessImagePath(0), "");
  // Still six: pid 0 is answered before a snapshot is taken.
  EXPECT_EQ(Calls("CreateToolhelp32Snapshot"), 6);
}

TEST_F(ProcessProbes, ParentWalkGivesNothingWithoutASnapshot) {
  station().processes.snapshotRefused = true;
  EXPECT_EQ(Sys::GetParentProcessImagePath(2000), "");
  // The refusal has to be lifted again, or it would hide whether the missing functions below give
  // the empty answer.
  station().processes.snapshotRefused = false;
  for (const char* function : {"kernel32.dll!CreateToolhelp32Snapshot", "kernel32.dll!Process32First",
                               "kernel32.dll!Process32Next"}) {
    // Assigning replaces the whole set, so just one function is missing in each round.
    station().libraries.missingFunctions = {function};
    // 2300 is the last entry: every function is needed to reach it.
    EXPECT_NO_THROW(EXPECT_EQ(Sys::GetParentProcessImagePath(2300), "") << function);
  }
}

TEST_F(ProcessProbes, SnapshotWantsThe8BitEntryLayout) {
  typedef HANDLE(WINAPI * CreateSnapshotFunction)(DWORD, DWORD);
  typedef BOOL(WINAPI * Process32Function)(HANDLE, LPPROCESSENTRY32);
  // False binds the name as it stands, as these functions are exported without an A suffix.
  Sys::LibraryFunction<CreateSnapshotFunction> createSnapshot("kernel32.dll", "CreateToolhelp32Snapshot", false);
  Sys::LibraryFunction<Process32Function> first("kernel32.dll", "Process32First", false);
  Sys::LibraryFunction<Process32Function> next("kernel32.dll", "Process32Next", false);
  HANDLE snapshot = createSnapshot(TH32CS_SNAPPROCESS, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32 entry = {};
  // The caller states the size of its structure in dwSize, and one byte less than the 8-bit
  // PROCESSENTRY32 is refused with ERROR_BAD_LENGTH. A probe must therefore set it before asking
  // for the first entry.
  entry.dwSize = sizeof entry - 1;
  EXPECT_FALSE(first(snapshot, &entry));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_BAD_LENGTH));
  entry.dwSize = sizeof entry;
  std::vector<std::string> names;
  for (BOOL more = first(snapshot, &entry); more; more = next(snapshot, &entry)) names.push_back(entry.szExeFile);
  // Tells a normal end of the walk from a failure, as both make the function return FALSE. It is
  // read straight after the loop, before another call can replace the error.
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  // The snapshot has all eight entries, the idle process included, unlike EnumerateProcesses,
  // which leaves that one out.
  ASSERT_EQ(names.size(), station().processes.processes.size());
  // Entry 4 is process 2000; the snapshot gives just the file name, so a full path has to be
  // looked up by process id.
  EXPECT_EQ(names[4], "y.exe");
  EXPECT_TRUE(::CloseHandle(snapshot));
}

TEST_F(ProcessProbes, HostPathIsReadOnceWithItsLetterCase) {
  EXPECT_EQ(Sys::GetHostModulePath(), "C:\\Program Files\\Host\\Host.exe");
  // The path changes behind the cache, so the next answer shows whether it was kept or read again.
  station().processes.hostExecutable = "C:\\elsewhere.exe";
  EXPECT_EQ(Sys::GetHostModulePath(), "C:\\Program Files\\Host\\Host.exe");
  EXPECT_EQ(Calls("GetModuleFileNameA"), 1);
  // Forgets the kept path, so the following call reads the new one.
  Sys::ResetHostModulePath();
  EXPECT_EQ(Sys::GetHostModulePath(), "C:\\elsewhere.exe");
}

TEST_F(ProcessProbes, HostPathThatCannotBeReadIsAskedAgain) {
  // An empty answer counts as a failure and is not kept, or the later calls would go on returning
  // it.
  station().processes.hostExecutable = "";
  EXPECT_EQ(Sys::GetHostModulePath(), "");
  // A path that does not fit the 512-byte buffer is not kept cut short.
  station().processes.hostExecutable = "C:\\" + std::string(520, 'h') + ".exe";
  EXPECT_EQ(Sys::GetHostModulePath(), "");
  // 3 + 504 + 4 = 511 characters, which with the NUL fill the buffer exactly; the path before it
  // has 527.
  const std::string fits = "C:\\" + std::string(504, 'h') + ".exe";  // 511 characters
  station().processes.hostExecutable = fits;
  EXPECT_EQ(Sys::GetHostModulePath(), fits);
  // One read for each attempt: the two failures left nothing behind that could have answered the
  // next call.
  EXPECT_EQ(Calls("GetModuleFileNameA"), 3);
}

}  // namespace
