// The SMBIOS reader against the test's own reading of the firmware table's
// bytes (under Wine the table comes from the Linux machine), by every way a
// family leads to.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "contract/contract_world.h"
#include "hardware/smbios/dmi_decode.h"
#include "platform/win32.h"
#include "system/os/os_family_code.h"

namespace {

using Vurn::Hardware::CDmiDecode;
namespace Family = Vurn::System::OsFamily;

class ContractSmbios : public Contract::Test {};

using GetSystemFirmwareTableFn = UINT(WINAPI*)(DWORD, DWORD, PVOID, DWORD);

// The test's own minimal reading of the raw SMBIOS data.
struct OwnReading {
  // Set once the table has been fetched whole, even if it holds no system or board structure; the
  // strings then just stay empty.
  bool present = false;
  std::string uuid, manufacturer, product, board;
};

// Bytes below 0x20 and from 0x7F up each become a dot, so the length never changes: the bytes 41
// 01 42 give "A.B".
std::string Shown(const std::string& raw) {
  std::string s = raw;
  for (char& c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F) c = '.';
  }
  return s;
}

// Walks the structures in table order and keeps the first of type 1 and the first of type 2. A
// structure that runs past the end stops the walk, and what was read before it is kept.
OwnReading ReadOwn() {
  OwnReading own;
  // Looked up at run time, so a kernel32 without the function gives a reading with present false
  // instead of a program that does not start.
  auto getTable = reinterpret_cast<GetSystemFirmwareTableFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetSystemFirmwareTable")));
  if (getTable == nullptr) return own;
  const UINT size = getTable(0x52534D42u, 0, nullptr, 0);
  // The first 8 bytes are a header that is read below up to raw[7]; the structures start after it.
  if (size < 8) return own;
  std::vector<unsigned char> raw(size);
  if (getTable(0x52534D42u, 0, raw.data(), size) != size) return own;
  own.present = true;
  const unsigned version = raw[1] * 256u + raw[2];
  // The length is stored low byte first. The top byte is widened before its shift, because 0x80 or
  // more shifted by 24 does not fit an int. The next line cuts the claim down to the bytes that
  // were really returned.
  const std::size_t claimed = raw[4] | raw[5] << 8 | raw[6] << 16 | static_cast<std::size_t>(raw[7]) << 24;
  const std::vector<unsigned char> t(raw.begin() + 8, raw.begin() + 8 + std::min(claimed, raw.size() - 8));
  bool haveSystem = false, haveBoard = false;
  for (std::size_t p = 0; p + 4 <= t.size();) {
    const unsigned type = t[p], length = t[p + 1];
    if (length < 4 || p + length > t.size()) break;
    std::vector<std::string> strings;
    std::size_t q = p + length;
    std::string current;
    // Strings follow the structure's fixed part, each ended by a zero, with one more zero closing
    // the set. For "AB", 0, "C", 0, 0 the loop stores AB and stops at the zero after C, so C is
    // still in current and is added after the loop.
    while (q + 1 < t.size() && !(t[q] == 0 && t[q + 1] == 0)) {
      if (t[q] == 0) {
        strings.push_back(current);
        current.clear();
      } else {
        current += static_cast<char>(t[q]);
      }
      ++q;
    }
    if (q + 1 >= t.size()) break;
    if (!current.empty()) strings.push_back(current);
    // A field holds a string's number counted from 1: 2 means strings[1]. Number 0, a number
    // beyond the set and a field outside the structure's length all give the empty text.
    auto text = [&](std::size_t offset) {
      if (offset >= length || t[p + offset] == 0 || t[p + offset] > strings.size()) return std::string();
      return Shown(strings[t[p + offset] - 1]);
    };
    if (type == 1 && !haveSystem) {
      haveSystem = true;
      own.manufacturer = text(4);
      own.product = text(5);
      // The UUID takes the 16 bytes at offsets 8 to 23, so shorter structures have none. All zeros
      // or all 0xFF also count as no UUID.
      if (length >= 0x18) {
        const unsigned char* u = &t[p + 8];
        bool zero = true, ones = true;
        for (int i = 0; i < 16; ++i) zero = zero && u[i] == 0, ones = ones && u[i] == 0xFF;
        if (!zero && !ones) {
          const int swapped[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
          char out[40];
          std::string s;
          for (int i = 0; i < 16; ++i) {
            // From version 2.6 (2 * 256 + 6 = 0x0206) the first three groups are stored low byte
            // first: 33 22 11 00 55 44 77 66 prints as 00112233-4455-6677. Older tables print in
            // stored order.
            std::snprintf(out, sizeof out, "%02X", u[version >= 0x0206 ? swapped[i] : i]);
            s += out;
            if (i == 3 || i == 5 || i == 7 || i == 9) s += '-';
          }
          own.uuid = s;
        }
      }
    }
    if (type == 2 && !haveBoard) {
      haveBoard = true;
      own.board = text(5);
    }
    // q stands on the first of the two closing zeros, also when the structure has no strings.
    p = q + 2;
  }
  return own;
}

TEST_F(ContractSmbios, TheFirmwareWayAgreesWithTheTablesOwnBytes) {
  const OwnReading own = ReadOwn();
  CDmiDecode decoder(Family::Windows7);
  // Without a table both sides must say so, and the comparisons below then expect empty texts.
  ASSERT_EQ(decoder.Load(), own.present);
  EXPECT_EQ(decoder.GetSystemUuid(), own.uuid);
  EXPECT_EQ(decoder.GetSystemManufacturer(), own.manufacturer);
  EXPECT_EQ(decoder.GetSystemProductName(), own.product);
  EXPECT_EQ(decoder.GetBoardProduct(), own.board);
}

TEST_F(ContractSmbios, TheRunningSystemsFamilyLeadsToTheSameAnswers) {
  CDmiDecode byFamily(Vurn::System::GetOsFamilyCode());
  CDmiDecode running;
  EXPECT_EQ(byFamily.Load(), running.Load());
  EXPECT_EQ(byFamily.GetSystemUuid(), running.GetSystemUuid());
  EXPECT_EQ(byFamily.GetBoardProduct(), running.GetBoardProduct());
}

// Physical memory is closed to user mode on current releases; if it opens,
// it must lead to the same table.
TEST_F(ContractSmbios, ThePhysicalMemoryWayFailsCleanlyOrAgrees) {
  CDmiDecode memory(Family::WindowsXp);
  if (!memory.Load()) {
    // Joined, so that a single comparison shows all three to be empty after a failed Load.
    EXPECT_EQ(memory.GetSystemUuid() + memory.GetBoardProduct() + memory.GetSystemManufacturer(), "");
    return;
  }
  CDmiDecode firmware(Family::Windows7);
  ASSERT_TRUE(firmware.Load());
  EXPECT_EQ(memory.GetSystemUuid(), firmware.GetSystemUuid());
  EXPECT_EQ(memory.GetBoardProduct(), firmware.GetBoardProduct());
}

TEST_F(ContractSmbios, OldFamiliesHaveNoTable) {
  for (int family : {Family::Unknown, Family::WindowsNt4, Family::Windows98}) {
    CDmiDecode decoder(family);
    EXPECT_FALSE(decoder.Load());
    EXPECT_EQ(decoder.GetSystemUuid(), "");
  }
}

}  // namespace
