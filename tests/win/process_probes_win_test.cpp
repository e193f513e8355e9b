// What only a real loader shows (Wine's): a file named like a system library
// beside the executable is never what the probes load. The probes' answers
// on this process, a started one and a version resource are contract cases
// (tests/contract/processes_contract_test.cpp).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "codec/text.h"
#include "platform/win32.h"
#include "system/processes/file_version_string.h"
#include "system/processes/host_module_path.h"
#include "system/processes/library_function.h"
#include "system/processes/processes.h"

namespace {

namespace Sys = Vurn::System;
using Vurn::Codec::LowerAscii;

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
      Sys::LibraryFunction<AnyFunction> bound(c.library, c.function, c.ansi);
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
