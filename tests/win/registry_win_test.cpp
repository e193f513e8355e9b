// The registry layer on a real registry (Wine's): the answers the simulated
// registry is built to give, the plain string routines, the registry cache
// and the options, and values that one process writes and another reads.
//
// Every test works in keys or value names of its own and removes them again.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "options/registry_access.h"
#include "options/registry_cache.h"
#include "options/vurn_option.h"
#include "platform/win32.h"

namespace {

using Vurn::CRegistryCache;
using Vurn::ReadRegistryString;
using Vurn::WriteRegistryString;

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

// A key of the test's own under the current user.
class WinRegistryApi : public testing::Test {
 protected:
  WinRegistryApi() : path_("Software\\VurnTests\\" + UniqueName("api")) {
    EXPECT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                nullptr, &key_, nullptr),
              ERROR_SUCCESS);
  }
  ~WinRegistryApi() override {
    ::RegCloseKey(key_);
    DeleteUserKey(path_);
    DeleteUserKeyIfEmpty("Software\\VurnTests");
  }
  void Set(const char* name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(::RegSetValueExA(key_, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS) << name;
  }

  std::string path_;
  HKEY key_ = nullptr;
};

TEST_F(WinRegistryApi, AnswersAsTheSimulatedRegistryDoes) {
  Set("Bare", REG_SZ, "xyzq", 3);
  Set("Counted", REG_SZ, "xyz", 3);
  Set("Text", REG_SZ, "abc", 4);

  HKEY key = nullptr;
  for (std::string path : {path_, path_ + "\\"}) {
    for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS) << path;
    ::RegCloseKey(key);
  }
  EXPECT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, (path_ + "\\Missing").c_str(), 0, KEY_QUERY_VALUE, &key),
            ERROR_FILE_NOT_FOUND);

  DWORD type = 0, size = 0;
  EXPECT_EQ(::RegQueryValueExA(key_, "Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(::RegQueryValueExA(key_, "BARE", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, 3u);  // no NUL after the text: stored without one
  ASSERT_EQ(::RegQueryValueExA(key_, "Text", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  // A count that leaves out the NUL right after the text gets it counted.
  ASSERT_EQ(::RegQueryValueExA(key_, "Counted", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);

  char buffer[8];
  size = 3;
  EXPECT_EQ(::RegQueryValueExA(key_, "Text", nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  std::memset(buffer, 'q', sizeof buffer);
  size = 3;
  ASSERT_EQ(::RegQueryValueExA(key_, "Bare", nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(std::string(buffer, 3), "xyz");
  std::memset(buffer, 'q', sizeof buffer);
  size = sizeof buffer;
  ASSERT_EQ(::RegQueryValueExA(key_, "Bare", nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(std::string(buffer, 5), std::string("xyz\0q", 5));  // a NUL where there is room
  EXPECT_EQ(::RegQueryValueExA(key_, "Text", nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), nullptr),
            ERROR_INVALID_PARAMETER);

  HKEY writer = nullptr;
  ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, KEY_SET_VALUE, &writer), ERROR_SUCCESS);
  EXPECT_EQ(::RegQueryValueExA(writer, "Text", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
  EXPECT_EQ(::RegDeleteValueA(writer, "text"), ERROR_SUCCESS);
  EXPECT_EQ(::RegDeleteValueA(writer, "Text"), ERROR_FILE_NOT_FOUND);
  ::RegCloseKey(writer);
  HKEY reader = nullptr;
  ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, KEY_QUERY_VALUE, &reader), ERROR_SUCCESS);
  EXPECT_EQ(::RegSetValueExA(reader, "New", 0, REG_SZ, reinterpret_cast<const BYTE*>("n"), 1), ERROR_ACCESS_DENIED);
  ::RegCloseKey(reader);

  DWORD disposition = 0;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, (path_ + "\\A\\B\\").c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  ::RegCloseKey(key);
  ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, (path_ + "\\a\\b").c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  ::RegCloseKey(key);
}

TEST_F(WinRegistryApi, ReadAndWriteOfStrings) {
  ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, path_ + "\\Made\\Here", "Name", "data"));
  DWORD type = 0, size = 0;
  HKEY made = nullptr;
  ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, (path_ + "\\Made\\Here").c_str(), 0, KEY_QUERY_VALUE, &made),
            ERROR_SUCCESS);
  ASSERT_EQ(::RegQueryValueExA(made, "Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  ::RegCloseKey(made);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, 5u);  // counted without its NUL, which the system then adds
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, path_ + "\\made\\here\\", "name"), "data");

  const char multi[] = "first\0second\0";
  Set("Multi", REG_MULTI_SZ, multi, sizeof multi);
  Set("Expand", REG_EXPAND_SZ, "%SystemRoot%\\x", 15);
  Set("Binary", REG_BINARY, "abc", 3);
  Set("Empty", REG_SZ, "", 0);
  const DWORD number = 0x00434241u;
  Set("Number", REG_DWORD, &number, 4);
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, path_, "Multi"), "first");
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, path_, "Expand"), "%SystemRoot%\\x");
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, path_, "Binary"), "");
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, path_, "Empty"), "");
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, path_, "Number"), "ABC");
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, path_, "Missing"), "");
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, path_ + "\\Missing", "Multi"), "");
}

// --- the cache and the options, in this process and across two -------------

// Runs this test program again for one step of the child test below; true
// when the child's check passed. A quiet child's output goes nowhere (for a
// step that is meant to fail).
bool RunChild(const std::string& step, bool quiet = false) {
  char self[MAX_PATH] = {};
  if (::GetModuleFileNameA(nullptr, self, MAX_PATH) == 0) return false;
  std::string command = std::string("\"") + self + "\" --gtest_filter=WinRegistryChild.* --gtest_brief=1";
  STARTUPINFOA startup;
  std::memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE nowhere = INVALID_HANDLE_VALUE;
  if (quiet) {
    nowhere = ::CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                            nullptr);
    if (nowhere == INVALID_HANDLE_VALUE) return false;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = nowhere;
    startup.hStdError = nowhere;
  }
  PROCESS_INFORMATION process;
  std::memset(&process, 0, sizeof process);
  ::SetEnvironmentVariableA(kChildVariable, step.c_str());
  const BOOL started = ::CreateProcessA(nullptr, &command[0], nullptr, nullptr, quiet ? TRUE : FALSE, 0, nullptr,
                                        nullptr, &startup, &process);
  ::SetEnvironmentVariableA(kChildVariable, nullptr);
  if (nowhere != INVALID_HANDLE_VALUE) ::CloseHandle(nowhere);
  if (!started) return false;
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
    Vurn::OptionStore()->Set(where, value);
  } else if (what == "option-get") {
    EXPECT_EQ(Vurn::OptionStore()->Get(where), value);
  } else {
    ADD_FAILURE() << "unknown step " << step;
  }
}

class WinRegistryCache : public testing::Test {
 protected:
  WinRegistryCache() : subKey_(UniqueName("vurn-test")) {}
  ~WinRegistryCache() override {
    DeleteUserKey(Vurn::MakeCacheKeyPath(subKey_));
    DeleteUserKeyIfEmpty("Software\\ZiReveza");
  }
  std::string subKey_;
};

TEST_F(WinRegistryCache, SavedValueLoadsAgain) {
  EXPECT_EQ(CRegistryCache(subKey_, "Mid2").Load(), "");
  ASSERT_TRUE(CRegistryCache(subKey_, "Mid2").Save("abc"));
  EXPECT_TRUE(KeyExists(Vurn::MakeCacheKeyPath(subKey_)));
  EXPECT_EQ(CRegistryCache(subKey_, "Mid2").Load(), "abc");
  EXPECT_EQ(CRegistryCache(subKey_, "Mid2vm").Load(), "");
  const std::string longValue(150, 'v');
  ASSERT_TRUE(CRegistryCache(subKey_, "Mid2").Save(longValue));
  const std::string loaded = CRegistryCache(subKey_, "Mid2").Load();
  EXPECT_LT(loaded.size(), 99u);
  EXPECT_EQ(loaded, longValue.substr(0, loaded.size()));
}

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
    Vurn::OptionStore()->Remove(name_);
    if (!keyExisted_) DeleteUserKeyIfEmpty("Software\\Vurn");
  }
  std::string name_;
  bool keyExisted_;
};

TEST_F(WinVurnOption, SetGetAndRemove) {
  std::shared_ptr<Vurn::IVurnOption> options = Vurn::OptionStore();
  EXPECT_EQ(options->Get(name_), "");
  EXPECT_TRUE(KeyExists("Software\\Vurn\\"));
  options->Set(name_, "5");
  EXPECT_EQ(options->Get(name_), "5");
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "Software\\Vurn", name_), "");  // the name is sealed
  options->Set(name_, "6");
  EXPECT_EQ(options->Get(name_), "6");
  options->Remove(name_);
  EXPECT_EQ(options->Get(name_), "");
}

TEST_F(WinVurnOption, AnOptionSetByOneProcessIsReadInAnother) {
  Vurn::OptionStore()->Set(name_, "5");
  EXPECT_TRUE(RunChild("option-get " + name_ + " 5"));
  ASSERT_TRUE(RunChild("option-set " + name_ + " 6"));
  EXPECT_EQ(Vurn::OptionStore()->Get(name_), "6");
}

}  // namespace
