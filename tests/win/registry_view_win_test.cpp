// The registry view under Wine's 64-bit prefix, where the machine's Software
// key has a 32-bit and a 64-bit view: both libraries read and write the
// 32-bit one, the view a 32-bit process has. (In a 32-bit prefix the two
// writes below meet in one key, and the 32-bit value, written last, stays.)
#include <gtest/gtest.h>

#include <string>

#include "options/registry_access.h"
#include "platform/win32.h"

namespace {

const char kParent[] = "Software\\VurnTests";

class WinRegistryView : public testing::Test {
 protected:
  WinRegistryView() : path_(std::string(kParent) + "\\view-" + std::to_string(::GetCurrentProcessId())) {}
  ~WinRegistryView() override {
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
      HKEY parent = nullptr;
      if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kParent, 0, KEY_ALL_ACCESS | view, &parent) != ERROR_SUCCESS) continue;
      ::RegDeleteTreeA(parent, path_.substr(sizeof kParent).c_str());
      ::RegCloseKey(parent);
      ::RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kParent, view, 0);  // only when nothing else is left in it
    }
  }
  void SetIn(REGSAM view, const char* name, const std::string& value) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_ALL_ACCESS | view, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(::RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                               static_cast<DWORD>(value.size() + 1)),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
  }
  std::string ReadIn(REGSAM view, const char* name) {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path_.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) {
      return "<no key>";
    }
    char buffer[64] = {};
    DWORD size = sizeof buffer - 1;
    const LONG status = ::RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size);
    ::RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::string(buffer) : "<no value>";
  }

  std::string path_;
};

TEST_F(WinRegistryView, MachineValuesComeFromThe32BitView) {
  SetIn(KEY_WOW64_64KEY, "v", "64-bit view");
  SetIn(KEY_WOW64_32KEY, "v", "32-bit view");
  EXPECT_EQ(Vurn::Options::ReadRegistryString(HKEY_LOCAL_MACHINE, path_, "v"), "32-bit view");

  ASSERT_TRUE(Vurn::Options::WriteRegistryString(HKEY_LOCAL_MACHINE, path_, "w", "written"));
  EXPECT_EQ(ReadIn(KEY_WOW64_32KEY, "w"), "written");
}

}  // namespace
