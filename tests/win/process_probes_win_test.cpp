// The process probes and version strings on a real Windows API (Wine), each
// compared with what the system tells through a second route.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codec/ascii_lower.h"
#include "platform/win32.h"
#include "system/processes/enumerate_processes.h"
#include "system/processes/file_version_string.h"
#include "system/processes/find_process_id.h"
#include "system/processes/host_module_path.h"
#include "system/processes/library_function.h"
#include "system/processes/parent_process_image_path.h"
#include "system/processes/process_image_path.h"

namespace {

namespace Sys = QV::System;
using QV::Util::LowerAscii;

constexpr const char* kChildVariable = "VURN_TEST_EXPECTED_PARENT";
constexpr UINT kChildFoundParent = 42;

std::string SystemFolder() {
  char folder[MAX_PATH] = {};
  const UINT n = ::GetSystemDirectoryA(folder, MAX_PATH);
  return std::string(folder, n < MAX_PATH ? n : 0);
}

// Where a 32-bit process on 64-bit Windows finds its system libraries; empty
// for any other process.
std::string Wow64Folder() {
  BOOL wow64 = FALSE;
  if (!::IsWow64Process(::GetCurrentProcess(), &wow64) || !wow64) return std::string();
  char folder[MAX_PATH] = {};
  const UINT n = ::GetSystemWow64DirectoryA(folder, MAX_PATH);
  return std::string(folder, n < MAX_PATH ? n : 0);
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of("\\/")); }

TEST(WinProcessProbes, HostPathIsThisExecutablesPath) {
  char image[1024] = {};
  DWORD size = sizeof image;
  ASSERT_TRUE(::QueryFullProcessImageNameA(::GetCurrentProcess(), 0, image, &size));
  EXPECT_EQ(LowerAscii(Sys::GetHostModulePath()), LowerAscii(image));
  // A folder, a name and the extension of an executable.
  EXPECT_EQ(LowerAscii(Sys::GetHostModulePath()).rfind(".exe"), Sys::GetHostModulePath().size() - 4);
}

TEST(WinProcessProbes, ImagePathOfThisProcessIsTheHostPathInLowerCase) {
  EXPECT_EQ(Sys::GetProcessImagePath(::GetCurrentProcessId()), LowerAscii(Sys::GetHostModulePath()));
  EXPECT_EQ(Sys::GetProcessImagePath(0), "");
}

TEST(WinProcessProbes, ListHoldsThisProcessWithItsPath) {
  std::vector<Sys::ProcessRecord> list;
  ASSERT_TRUE(Sys::EnumerateProcesses(list));
  const std::string self = LowerAscii(Sys::GetHostModulePath());
  bool found = false;
  for (const Sys::ProcessRecord& record : list) {
    EXPECT_NE(record.id, 0u);
    if (record.id == ::GetCurrentProcessId()) {
      found = true;
      EXPECT_EQ(record.imagePath, self);
    }
  }
  EXPECT_TRUE(found);
  // Another run of this executable may be listed first; either way the id
  // found has this path.
  const std::uint32_t id = Sys::FindProcessIdByImagePath(Sys::GetHostModulePath());
  ASSERT_NE(id, 0u);
  EXPECT_EQ(Sys::GetProcessImagePath(id), self);
  EXPECT_EQ(Sys::FindProcessIdByImagePath(Sys::GetHostModulePath() + " "), 0u);
}

// A file that exists for the life of the object.
struct PlantedFile {
  PlantedFile(std::string path, const char* contents) : path(std::move(path)) {
    if (FILE* file = std::fopen(this->path.c_str(), "wb")) {
      std::fputs(contents, file);
      std::fclose(file);
    }
  }
  ~PlantedFile() { ::DeleteFileA(path.c_str()); }
  std::string path;
};

// Runs again in a child, a copy of this executable under another name, so
// that the parent's path differs from the child's own.
TEST(WinProcessProbes, ParentWalkFindsTheProcessThatStartedThisOne) {
  if (const char* expected = std::getenv(kChildVariable)) {
    // An exit code of its own, so that a child that ran no test is told apart.
    ::ExitProcess(Sys::GetParentProcessImagePath(::GetCurrentProcessId()) == expected ? kChildFoundParent : 1);
  }
  const std::string self = Sys::GetHostModulePath();
  const PlantedFile copy(FolderOf(self) + "\\vurn_process_probes_child.exe", "");
  ASSERT_TRUE(::CopyFileA(self.c_str(), copy.path.c_str(), FALSE)) << ::GetLastError();
  std::string command =
      "\"" + copy.path + "\" --gtest_brief=1 --gtest_filter=WinProcessProbes.ParentWalkFindsTheProcessThatStartedThisOne";
  ASSERT_TRUE(::SetEnvironmentVariableA(kChildVariable, LowerAscii(self).c_str()));
  STARTUPINFOA startup;
  std::memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child;
  std::memset(&child, 0, sizeof child);
  std::vector<char> commandLine(command.begin(), command.end());
  commandLine.push_back('\0');
  const BOOL started = ::CreateProcessA(copy.path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        nullptr, &startup, &child);
  ::SetEnvironmentVariableA(kChildVariable, nullptr);
  ASSERT_TRUE(started) << ::GetLastError();
  EXPECT_EQ(::WaitForSingleObject(child.hProcess, 60000), WAIT_OBJECT_0);
  DWORD exitCode = 1;
  EXPECT_TRUE(::GetExitCodeProcess(child.hProcess, &exitCode));
  EXPECT_EQ(exitCode, kChildFoundParent) << "the child did not find this process as its parent";
  ::CloseHandle(child.hThread);
  ::CloseHandle(child.hProcess);
}

// The value of the first translation's ProductVersion, asked of version.dll
// directly.
std::string ProductVersionAskedDirectly(const std::string& file) {
  typedef DWORD(WINAPI * SizeFunction)(LPCSTR, LPDWORD);
  typedef BOOL(WINAPI * InfoFunction)(LPCSTR, DWORD, DWORD, LPVOID);
  typedef BOOL(WINAPI * QueryFunction)(LPCVOID, LPCSTR, LPVOID*, PUINT);
  HMODULE version = ::LoadLibraryA((SystemFolder() + "\\version.dll").c_str());
  if (version == nullptr) return "(no version.dll)";
  auto size = reinterpret_cast<SizeFunction>(reinterpret_cast<void (*)()>(::GetProcAddress(version, "GetFileVersionInfoSizeA")));
  auto info = reinterpret_cast<InfoFunction>(reinterpret_cast<void (*)()>(::GetProcAddress(version, "GetFileVersionInfoA")));
  auto query = reinterpret_cast<QueryFunction>(reinterpret_cast<void (*)()>(::GetProcAddress(version, "VerQueryValueA")));
  std::string result = "(no value)";
  DWORD ignored = 0;
  const DWORD n = size(file.c_str(), &ignored);
  std::vector<char> block(n + 1, 0);
  LPVOID translations = nullptr;
  UINT length = 0;
  if (n != 0 && info(file.c_str(), 0, n, block.data()) &&
      query(block.data(), "\\VarFileInfo\\Translation", &translations, &length) && length >= 4) {
    const WORD* pair = static_cast<const WORD*>(translations);
    char subBlock[64];
    std::snprintf(subBlock, sizeof subBlock, "\\StringFileInfo\\%04x%04x\\ProductVersion", pair[0], pair[1]);
    LPVOID value = nullptr;
    UINT valueLength = 0;
    if (query(block.data(), subBlock, &value, &valueLength) && valueLength > 0) {
      result.assign(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), valueLength));
    }
  }
  ::FreeLibrary(version);
  return result;
}

TEST(WinFileVersion, ProductVersionOfASystemLibrary) {
  const std::string kernel32 = SystemFolder() + "\\kernel32.dll";
  const std::string version = Sys::GetFileVersionString(kernel32.c_str(), "ProductVersion");
  EXPECT_FALSE(version.empty());
  EXPECT_EQ(version, ProductVersionAskedDirectly(kernel32));
  EXPECT_EQ(Sys::GetFileVersionString(kernel32.c_str(), "NoSuchVersionValue"), "");
  EXPECT_EQ(Sys::GetFileVersionString((SystemFolder() + "\\no-such-file.dll").c_str(), "ProductVersion"), "");
  EXPECT_EQ(Sys::GetFileVersionString(kernel32.c_str(), "ProductVersionProductVersion"), "");  // 28 characters
}

TEST(WinLibraryFunction, MissingLibraryOrFunctionIsRaised) {
  typedef DWORD(WINAPI * GetTickCountFunction)();
  namespace W = QV::Wrapper;
  EXPECT_THROW(W::LibraryFunction<GetTickCountFunction>("vurn-no-such-library.dll", "GetTickCount", false),
               W::bad_library);
  try {
    W::LibraryFunction<GetTickCountFunction> f("kernel32.dll", "VurnNoSuchFunction", true);
    ADD_FAILURE() << "bound a function that does not exist";
  } catch (const W::bad_function& e) {
    EXPECT_STREQ(e.what(), "Funcao VurnNoSuchFunctionAnao faz parte da biblioteca kernel32.dll");
  }
  W::LibraryFunction<GetTickCountFunction> tick("kernel32.dll", "GetTickCount", false);
  EXPECT_NE(tick(), 0u);
}

std::string ModulePath(HMODULE module) {
  char path[MAX_PATH] = {};
  const DWORD n = module == nullptr ? 0 : ::GetModuleFileNameA(module, path, MAX_PATH);
  return std::string(path, n < MAX_PATH ? n : 0);
}

// A file named like a system library beside the executable is what a planted
// library looks like; the probes must still use the one in the system folder.
TEST(WinLibraryFunction, LibraryBesideTheExecutableIsNeverLoaded) {
  typedef BOOL(WINAPI * AnyFunction)();
  const struct {
    const char* library;
    const char* function;
    bool ansi;
    bool (*probe)();
  } cases[] = {
      {"version.dll", "VerQueryValue", true,
       [] { return !Sys::GetFileVersionString((SystemFolder() + "\\kernel32.dll").c_str(), "ProductVersion").empty(); }},
      {"psapi.dll", "EnumProcesses", false,
       [] {
         std::vector<Sys::ProcessRecord> list;
         return Sys::EnumerateProcesses(list) && Sys::GetProcessImagePath(::GetCurrentProcessId()) != "";
       }},
  };
  for (const auto& c : cases) {
    const std::string system = LowerAscii(SystemFolder() + "\\" + c.library);
    // Some Wine libraries load version.dll at start: then it is the system's.
    HMODULE before = ::GetModuleHandleA(c.library);
    if (before != nullptr) {
      EXPECT_EQ(LowerAscii(ModulePath(before)), system) << c.library;
    }
    {
      // Not an image: were it loaded, the probe would fail.
      PlantedFile planted(FolderOf(Sys::GetHostModulePath()) + "\\" + c.library, "MZ not a system library");
      ASSERT_NE(::GetFileAttributesA(planted.path.c_str()), INVALID_FILE_ATTRIBUTES);

      // The unsafe form, for the record: a bare name may find the planted file.
      HMODULE bare = ::LoadLibraryA(c.library);
      const DWORD bareError = ::GetLastError();
      const std::string bareLoaded = ModulePath(bare);
      if (bare != nullptr) ::FreeLibrary(bare);
      std::printf("[ note ] LoadLibraryA(\"%s\") beside a planted file: %s (error %lu)\n", c.library,
                  bare == nullptr ? "refused" : bareLoaded.c_str(), static_cast<unsigned long>(bareError));

      EXPECT_TRUE(c.probe()) << c.library;
      QV::Wrapper::LibraryFunction<AnyFunction> bound(c.library, c.function, c.ansi);
      // Wine names a library that was loaded before by the system folder's path.
      const std::string loaded = LowerAscii(ModulePath(bound.module()));
      const std::string wow64 = Wow64Folder().empty() ? system : LowerAscii(Wow64Folder() + "\\" + c.library);
      EXPECT_TRUE(loaded == system || loaded == wow64) << loaded;
    }
    EXPECT_EQ(::GetFileAttributesA((FolderOf(Sys::GetHostModulePath()) + "\\" + c.library).c_str()),
              INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(::GetModuleHandleA(c.library), before) << c.library << " was not released";
  }
}

}  // namespace
