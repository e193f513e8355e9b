// The process probes, version resources and library functions, each checked
// against what the system says through a second route: this process, a
// process it starts, and a file with a version resource.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "codec/text.h"
#include "contract/contract_world.h"
#include "platform/win32.h"
#include "system/processes/file_version_string.h"
#include "system/processes/host_module_path.h"
#include "system/processes/library_function.h"
#include "system/processes/processes.h"

namespace {

namespace Sys = Vurn::System;
using Vurn::Codec::LowerAscii;

class ContractProcesses : public Contract::Test {};

// The image path the list gives for a process; "(not listed)" without one.
std::string ListedPath(std::uint32_t id) {
  std::vector<Sys::ProcessRecord> list;
  // The texts in parentheses cannot equal a path, and they show in a failed check whether the list
  // itself failed or the process was not in it.
  if (!Sys::EnumerateProcesses(list)) return "(no list)";
  for (const Sys::ProcessRecord& record : list) {
    if (record.id == id) return record.imagePath;
  }
  return "(not listed)";
}

TEST_F(ContractProcesses, HostPathIsThisExecutablesPath) {
  const std::string host = Sys::GetHostModulePath();
  // Both sides are lowered because Windows paths ignore case and the two sources may spell the
  // path differently.
  EXPECT_EQ(LowerAscii(host), LowerAscii(world().ThisProcess().imagePath));
  // A folder, a name and the extension of an executable.
  ASSERT_GT(host.size(), 4u);
  // The last ".exe" must sit at the very end: in "c:\a.exe", 8 characters long, it is found at 4.
  // The size check before it keeps the subtraction from wrapping.
  EXPECT_EQ(LowerAscii(host).rfind(".exe"), host.size() - 4);
  EXPECT_NE(host.find('\\'), std::string::npos);
}

TEST_F(ContractProcesses, ThisProcessIsListedWithTheHostPathInLowerCase) {
  const std::uint32_t self = world().ThisProcess().id;
  const std::string lower = LowerAscii(Sys::GetHostModulePath());
  EXPECT_EQ(Sys::GetProcessImagePath(self), lower);
  // Id 0 is the idle process, which has no image file, so the path is empty.
  EXPECT_EQ(Sys::GetProcessImagePath(0), "");
  EXPECT_EQ(ListedPath(self), lower);
  // Another run of this executable may be found first; either way the id
  // found has this path.
  const std::uint32_t found = Sys::FindProcessIdByImagePath(Sys::GetHostModulePath());
  // 0 stands for not found, and the lookup by id below would mean nothing with it.
  ASSERT_NE(found, 0u);
  EXPECT_EQ(Sys::GetProcessImagePath(found), lower);
  // The whole path has to match: one space at the end is enough to find nothing.
  EXPECT_EQ(Sys::FindProcessIdByImagePath(Sys::GetHostModulePath() + " "), 0u);
}

TEST_F(ContractProcesses, AStartedProcessIsListedWithThisProcessAsItsParent) {
  const Contract::ProcessInfo child = world().StartProcess();
  // The test stops here on 0, as each check below needs a real child.
  ASSERT_NE(child.id, 0u) << "no process started";
  const std::string lower = LowerAscii(child.imagePath);
  EXPECT_EQ(Sys::GetProcessImagePath(child.id), lower);
  EXPECT_EQ(ListedPath(child.id), lower);
  // Here the exact id is expected, unlike for the host path above, so this holds only while no
  // other process runs the same image.
  EXPECT_EQ(Sys::FindProcessIdByImagePath(child.imagePath), child.id);
  EXPECT_EQ(Sys::GetParentProcessImagePath(child.id), LowerAscii(Sys::GetHostModulePath()));
}

// --- version resources -----------------------------------------------------------

template <typename Function>
Function Bound(HMODULE module, const char* name) {
  // The step through void (*)() keeps compilers from warning about a cast between unlike function
  // types. A name the module does not export gives null.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

std::string SystemFolder() {
  char folder[MAX_PATH] = {};
  const UINT n = ::GetSystemDirectoryA(folder, MAX_PATH);
  // A failed call or a path that does not fit gives an empty string, never a part of the path.
  return std::string(folder, n < MAX_PATH ? n : 0);
}

// The value of the first translation's ProductVersion, asked of version.dll
// directly.
std::string ProductVersionAskedDirectly(const std::string& file) {
  typedef DWORD(WINAPI * SizeFunction)(LPCSTR, LPDWORD);
  typedef BOOL(WINAPI * InfoFunction)(LPCSTR, DWORD, DWORD, LPVOID);
  typedef BOOL(WINAPI * QueryFunction)(LPCVOID, LPCSTR, LPVOID*, UINT*);
  // The full path makes sure that the system's own version.dll is loaded, not a file of that name
  // found earlier in the search order.
  HMODULE version = ::LoadLibraryA((SystemFolder() + "\\version.dll").c_str());
  if (version == nullptr) return "(no version.dll)";
  const auto size = Bound<SizeFunction>(version, "GetFileVersionInfoSizeA");
  const auto info = Bound<InfoFunction>(version, "GetFileVersionInfoA");
  const auto query = Bound<QueryFunction>(version, "VerQueryValueA");
  // Stays in place when any step below fails. It differs from the empty text that
  // GetFileVersionString gives for a missing value, so two failures cannot pass as agreement.
  std::string result = "(no value)";
  DWORD ignored = 0;
  const DWORD n = size(file.c_str(), &ignored);
  // The extra byte keeps the block from being empty when n is 0 and leaves a NUL behind the data.
  std::vector<char> block(n + 1, 0);
  LPVOID translations = nullptr;
  UINT length = 0;
  // The order matters: the block is filled before it is queried, and the length is tested before
  // the pair is read. One translation takes 4 bytes, a WORD for the language and a WORD for the
  // code page.
  if (n != 0 && info(file.c_str(), 0, n, block.data()) &&
      query(block.data(), "\\VarFileInfo\\Translation", &translations, &length) && length >= 4) {
    const WORD* pair = static_cast<const WORD*>(translations);
    char subBlock[64];
    // Four hex digits each, zeros in front included, because the block names are written so:
    // 0x0409 and 0x04b0 give "040904b0".
    std::snprintf(subBlock, sizeof subBlock, "\\StringFileInfo\\%04x%04x\\ProductVersion", pair[0], pair[1]);
    LPVOID value = nullptr;
    UINT valueLength = 0;
    if (query(block.data(), subBlock, &value, &valueLength) && valueLength > 0) {
      // The length may count the NUL, so strnlen stops at it but never reads past the value. The
      // text is copied because value points into block.
      result.assign(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), valueLength));
    }
  }
  ::FreeLibrary(version);
  return result;
}

TEST_F(ContractProcesses, ProductVersionIsTheFirstTranslationsValue) {
  const std::string file = world().VersionedFile();
  const std::string version = Sys::GetFileVersionString(file.c_str(), "ProductVersion");
  EXPECT_FALSE(version.empty());
  EXPECT_EQ(version, ProductVersionAskedDirectly(file));
  EXPECT_EQ(Sys::GetFileVersionString(file.c_str(), "NoSuchVersionValue"), "");
  EXPECT_EQ(Sys::GetFileVersionString(file.c_str(), "ProductVersionProductVersion"), "");  // 28 characters
  // Same folder, other name, so it is the file that is missing and not the path to it.
  const std::string missing = file.substr(0, file.find_last_of('\\')) + "\\no-such-file.dll";
  EXPECT_EQ(Sys::GetFileVersionString(missing.c_str(), "ProductVersion"), "");
}

// --- library functions -----------------------------------------------------------

TEST_F(ContractProcesses, MissingLibraryOrFunctionIsRaised) {
  typedef BOOL(WINAPI * EnumProcessesFunction)(DWORD*, DWORD, DWORD*);
  namespace W = Vurn::System;
  EXPECT_THROW(W::LibraryFunction<EnumProcessesFunction>("vurn-no-such-library.dll", "EnumProcesses", false),
               W::bad_library);
  try {
    // The constructor itself must throw; the line after it runs only if it did not.
    W::LibraryFunction<EnumProcessesFunction> f("kernel32.dll", "VurnNoSuchFunction", true);
    ADD_FAILURE() << "bound a function that does not exist";
  } catch (const W::bad_function& e) {
    EXPECT_STREQ(e.what(), "Funcao VurnNoSuchFunctionAnao faz parte da biblioteca kernel32.dll");
  }
  // The same template with a real library and function, to show that the bound object can be
  // called.
  W::LibraryFunction<EnumProcessesFunction> enumerate("psapi.dll", "EnumProcesses", false);
  DWORD ids[1024];
  DWORD bytes = 0;
  EXPECT_TRUE(enumerate(ids, static_cast<DWORD>(sizeof ids), &bytes));
  EXPECT_GT(bytes, 0u);
  // bytes is the size of what was written, not a count of processes, so it has to be a whole
  // number of ids.
  EXPECT_EQ(bytes % sizeof(DWORD), 0u);
}

}  // namespace
