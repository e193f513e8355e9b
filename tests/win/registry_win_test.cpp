// Values that one process writes and another reads, in the registry cache and
// the options, on a real registry (Wine's). What one process sees of the
// registry is a contract case (tests/contract/registry_contract_test.cpp).
//
// Every test works in keys or value names of its own and removes them again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "options/registry_access.h"
#include "options/registry_cache.h"
#include "options/vurn_option.h"
#include "platform/win32.h"
#include "win/test_child.h"

namespace {

using Vurn::Options::CRegistryCache;

const char kChildVariable[] = "VURN_REGISTRY_CHILD";

std::string UniqueName(const char* prefix) {
  static int serial = 0;
  return std::string(prefix) + "-" + std::to_string(::GetCurrentProcessId()) + "-" +
         std::to_string(::GetTickCount()) + "-" + std::to_string(++serial);
}

bool KeyExists(const std::string& path) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  ::RegCloseKey(key);
  return true;
}

// Deletes a key the test made, with everything beneath it.
void DeleteUserKey(const std::string& path) { ::RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str()); }

// Deletes a shared parent key only when nothing is left in it.
void DeleteUserKeyIfEmpty(const std::string& path) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return;
  DWORD subKeys = 1, values = 1;
  const bool empty = ::RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                                        nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                     subKeys == 0 && values == 0;
  ::RegCloseKey(key);
  if (empty) ::RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str());
}

// --- the cache and the options across two processes ---------------------------

// Runs this test program again for one step of the child test below; true
// when the child's check passed. A quiet child's output goes nowhere (for a
// step that is meant to fail).
bool RunChild(const std::string& step, bool quiet = false) {
  char self[MAX_PATH] = {};
  const DWORD n = ::GetModuleFileNameA(nullptr, self, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  PROCESS_INFORMATION process = WinTest::StartTestChild(self, "WinRegistryChild.*", kChildVariable, step, quiet);
  if (process.hProcess == nullptr) return false;
  DWORD code = 1;
  if (::WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.hProcess, 1);
  } else {
    ::GetExitCodeProcess(process.hProcess, &code);
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return code == 0;
}

// One step run by a child process: "<what> <sub-key or option name> <value>".
TEST(WinRegistryChild, Step) {
  const char* step = std::getenv(kChildVariable);
  if (step == nullptr || *step == '\0') GTEST_SKIP() << "runs only as the child of the cross-process tests";
  std::istringstream words(step);
  std::string what, where, value;
  words >> what >> where >> value;
  if (what == "cache-save") {
    EXPECT_TRUE(CRegistryCache(where, "Mid2").Save(value));
  } else if (what == "cache-load") {
    EXPECT_EQ(CRegistryCache(where, "Mid2").Load(), value);
  } else if (what == "option-set") {
    Vurn::Options::OptionStore()->Set(where, value);
  } else if (what == "option-get") {
    EXPECT_EQ(Vurn::Options::OptionStore()->Get(where), value);
  } else {
    ADD_FAILURE() << "unknown step " << step;
  }
}

class WinRegistryCache : public testing::Test {
 protected:
  WinRegistryCache() : subKey_(UniqueName("vurn-test")) {}
  ~WinRegistryCache() override {
    DeleteUserKey(Vurn::Options::MakeCacheKeyPath(subKey_));
    DeleteUserKeyIfEmpty("Software\\ZiReveza");
  }
  std::string subKey_;
};

TEST_F(WinRegistryCache, AValueSavedByOneProcessLoadsInAnother) {
  ASSERT_TRUE(CRegistryCache(subKey_, "Mid2").Save("from-parent"));
  EXPECT_TRUE(RunChild("cache-load " + subKey_ + " from-parent"));
  EXPECT_FALSE(RunChild("cache-load " + subKey_ + " something-else", true));  // the child really checks
  ASSERT_TRUE(RunChild("cache-save " + subKey_ + " from-child"));
  EXPECT_EQ(CRegistryCache(subKey_, "Mid2").Load(), "from-child");
}

class WinVurnOption : public testing::Test {
 protected:
  WinVurnOption() : name_(UniqueName("VurnTest")), keyExisted_(KeyExists("Software\\Vurn")) {}
  ~WinVurnOption() override {
    Vurn::Options::OptionStore()->Remove(name_);
    if (!keyExisted_) DeleteUserKeyIfEmpty("Software\\Vurn");
  }
  std::string name_;
  bool keyExisted_;
};

TEST_F(WinVurnOption, AnOptionSetByOneProcessIsReadInAnother) {
  Vurn::Options::OptionStore()->Set(name_, "5");
  EXPECT_TRUE(RunChild("option-get " + name_ + " 5"));
  ASSERT_TRUE(RunChild("option-set " + name_ + " 6"));
  EXPECT_EQ(Vurn::Options::OptionStore()->Get(name_), "6");
}

}  // namespace
