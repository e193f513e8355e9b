// The SMBIOS reader under Wine, whose table comes from the Linux machine,
// against the kernel's DMI files where the machine lets us read them. Its
// agreement with the table's own bytes is a contract case
// (tests/contract/smbios_contract_test.cpp).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "hardware/smbios/dmi_decode.h"
#include "platform/win32.h"
#include "system/os/os_family_code.h"

namespace {

using Vurn::Hardware::CDmiDecode;
namespace Family = Vurn::System::OsFamily;

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// A kernel DMI file through Wine's view of the Linux root; empty when absent
// or unreadable (product_uuid is for root only).
std::string LinuxDmi(const char* name) {
  std::ifstream in(std::string("Z:\\sys\\class\\dmi\\id\\") + name);
  std::string line;
  if (!in || !std::getline(in, line)) return std::string();
  return Trimmed(line);
}

TEST(WinDmiDecode, AgreesWithTheKernelsDmiFilesWhereReadable) {
  const std::string uuid = LinuxDmi("product_uuid");
  const std::string board = LinuxDmi("board_name");
  if (uuid.empty() && board.empty()) GTEST_SKIP() << "no readable DMI files on this machine";
  CDmiDecode decoder(Family::Windows7);
  ASSERT_TRUE(decoder.Load());
  if (!uuid.empty()) {
    EXPECT_EQ(decoder.GetSystemUuid(), Upper(uuid));
  }
  if (!board.empty()) {
    EXPECT_EQ(Trimmed(decoder.GetBoardProduct()), board);
  }
}

}  // namespace
