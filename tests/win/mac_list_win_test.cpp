// The adapter MAC list under Wine, whose adapters are the Linux machine's
// interfaces, against the interfaces read from /sys/class/net through the Z:
// drive. The lists against the services asked directly are contract cases
// (tests/contract/devices_contract_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "hardware/network/mac_lists.h"
#include "hardware/network/mac_address.h"
#include "platform/win32.h"

namespace {

using namespace Vurn::Hardware;

std::string GreatestFirst(std::vector<std::string> macs, std::size_t most) {
  std::sort(macs.rbegin(), macs.rend());
  std::string text;
  for (std::size_t i = 0; i < macs.size() && i < most; ++i) text += macs[i];
  return text;
}

std::string ReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

class MacListsOnWindows : public ::testing::Test {
 protected:
  void SetUp() override { ResetMacListCaches(); }
  void TearDown() override { ResetMacListCaches(); }
};

// Wine's adapters are the Linux interfaces; the wired Ethernet ones (type 1
// in /sys, without a wireless extension) are those it reports as Ethernet.
TEST_F(MacListsOnWindows, AdapterListMatchesTheLinuxInterfaces) {
  WIN32_FIND_DATAA found;
  HANDLE find = ::FindFirstFileA("Z:\\sys\\class\\net\\*", &found);
  if (find == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no /sys/class/net on drive Z: (not Wine on Linux)";
  std::vector<std::string> ethernet;
  do {
    std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    std::string folder = "Z:\\sys\\class\\net\\" + name + "\\";
    if (ReadLine(folder + "type") != "1") continue;
    if (::GetFileAttributesA((folder + "wireless").c_str()) != INVALID_FILE_ATTRIBUTES) continue;
    std::string mac = ReadLine(folder + "address");
    unsigned char bytes[6];
    unsigned v[6];
    if (std::sscanf(mac.c_str(), "%x:%x:%x:%x:%x:%x", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6) continue;
    for (int i = 0; i < 6; ++i) bytes[i] = static_cast<unsigned char>(v[i]);
    if (!IsExcludedAddress(bytes)) ethernet.push_back(MacToText(bytes));
  } while (::FindNextFileA(find, &found));
  ::FindClose(find);
  EXPECT_EQ(GetAdapterMacList(), GreatestFirst(ethernet, 23));
}

}  // namespace
