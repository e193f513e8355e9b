// The contract cases' world under Wine: the real system, with the keys,
// folders and processes a case asks for made by the test and removed again.
#include <cstdlib>
#include <string>
#include <vector>

#include "contract/contract_world.h"
#include "platform/process_caches.h"
#include "platform/win32.h"
#include "win/test_child.h"

namespace Contract {
namespace {

const char kChildVariable[] = "VURN_CONTRACT_CHILD";
const char kTestsKey[] = "Software\\VurnTests";

// Deletes a folder with everything in it.
void DeleteFolder(const std::string& path) {
  WIN32_FIND_DATAA found;
  HANDLE search = ::FindFirstFileA((path + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string full = path + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        DeleteFolder(full);
      } else {
        ::SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileA(full.c_str());
      }
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
  }
  ::RemoveDirectoryA(path.c_str());
}

bool KeyIsEmpty(const std::string& path) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  DWORD subKeys = 1, values = 1;
  const bool empty = ::RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr,
                                        nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                     subKeys == 0 && values == 0;
  ::RegCloseKey(key);
  return empty;
}

class SystemWorld : public World {
 public:
  // Each case asks the system afresh, as on the host.
  SystemWorld() { Vurn::Platform::ResetProcessCachesForTesting(); }
  ~SystemWorld() override {
    Vurn::Platform::ResetProcessCachesForTesting();
    for (PROCESS_INFORMATION& p : children_) {
      ::TerminateProcess(p.hProcess, 0);
      ::WaitForSingleObject(p.hProcess, 10000);
      ::CloseHandle(p.hThread);
      ::CloseHandle(p.hProcess);
    }
    for (const std::string& folder : folders_) DeleteFolder(folder);
    for (auto it = keys_.rbegin(); it != keys_.rend(); ++it) {
      if (!it->second || KeyIsEmpty(it->first)) ::RegDeleteTreeA(HKEY_CURRENT_USER, it->first.c_str());
    }
  }

  // Wine's own libraries open and keep handles as they please (WinINet's
  // connection pool, Winsock): only the simulated side counts exactly.
  int OpenHandles() override { return -1; }
  int HandlesOfThisProcess() override {
    int valid = 0;
    for (ULONG_PTR value = 4; value < 0x10000; value += 4) {
      DWORD flags = 0;
      if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++valid;
    }
    return valid;
  }

  std::string UserKey() override {
    const std::string path = std::string(kTestsKey) + "\\" + UniqueName("key");
    HKEY key = nullptr;
    ::RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr);
    if (key != nullptr) ::RegCloseKey(key);
    RemoveUserKeyAfterwards(kTestsKey, true);
    RemoveUserKeyAfterwards(path, false);
    return path;
  }
  void RemoveUserKeyAfterwards(const std::string& path, bool onlyWhenEmpty) override {
    keys_.emplace_back(path, onlyWhenEmpty);
  }
  std::string UniqueName(const std::string& prefix) override {
    static int serial = 0;
    return prefix + "-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount()) + "-" +
           std::to_string(++serial);
  }

  std::string Folder() override {
    char temp[MAX_PATH] = {};
    const DWORD n = ::GetTempPathA(MAX_PATH, temp);
    std::string path = std::string(temp, n < MAX_PATH ? n : 0);
    if (!path.empty() && path.back() == '\\') path.pop_back();
    path += "\\" + UniqueName("vurn-contract");
    ::CreateDirectoryA(path.c_str(), nullptr);
    folders_.push_back(path);
    return path;
  }

  ProcessInfo ThisProcess() override {
    char image[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (!::QueryFullProcessImageNameA(::GetCurrentProcess(), 0, image, &size)) size = 0;
    return {static_cast<std::uint32_t>(::GetCurrentProcessId()), std::string(image, size)};
  }

  // A copy of this test program under another name, so that its path is its
  // own, run as the child below until the world ends it.
  ProcessInfo StartProcess() override {
    const std::string self = ThisProcess().imagePath;
    const std::string copy = Folder() + "\\vurn_contract_child.exe";
    if (!::CopyFileA(self.c_str(), copy.c_str(), FALSE)) return {};
    const std::string ready = UniqueName("vurn-contract-ready");
    HANDLE event = ::CreateEventA(nullptr, TRUE, FALSE, ready.c_str());
    const PROCESS_INFORMATION process =
        WinTest::StartTestChild(copy, "ContractChild.*", kChildVariable, ready, true);
    ProcessInfo info;
    if (process.hProcess != nullptr) {
      children_.push_back(process);
      // Listed with its image only once its start has gone that far.
      if (::WaitForSingleObject(event, 60000) == WAIT_OBJECT_0) info = {process.dwProcessId, copy};
    }
    ::CloseHandle(event);
    return info;
  }

  std::string VersionedFile() override {
    char folder[MAX_PATH] = {};
    const UINT n = ::GetSystemDirectoryA(folder, MAX_PATH);
    return std::string(folder, n < MAX_PATH ? n : 0) + "\\kernel32.dll";
  }

 private:
  std::vector<std::pair<std::string, bool>> keys_;
  std::vector<std::string> folders_;
  std::vector<PROCESS_INFORMATION> children_;
};

}  // namespace

std::unique_ptr<World> MakeWorld() { return std::make_unique<SystemWorld>(); }

// The started process: says it is running, then waits to be ended.
TEST(ContractChild, RunsUntilItsParentEndsIt) {
  const char* ready = std::getenv(kChildVariable);
  if (ready == nullptr || *ready == '\0') GTEST_SKIP() << "runs only as the process a contract case starts";
  HANDLE event = ::OpenEventA(EVENT_MODIFY_STATE, FALSE, ready);
  ASSERT_NE(event, nullptr);
  ::SetEvent(event);
  ::CloseHandle(event);
  ::Sleep(120000);
}

}  // namespace Contract
