// Address tests, text form, ordering and the whole-address limit of the kept
// lists: pure code, no system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hardware/network/adapters.h"
#include "hardware/network/mac_address.h"
#include "hardware/network/mac_lists.h"

namespace {

using namespace Vurn::Hardware;

// An address and the answer expected from each of three separate tests. The label becomes part of
// the test's name, so it must be unique in the table and free of blanks and punctuation.
struct AddressCase {
  const char* label;
  std::vector<unsigned char> address;
  bool vendor, dialUp, nullPrefix;
};

class AddressTests : public ::testing::TestWithParam<AddressCase> {};

// The combined test must agree with the three single ones in both directions: true when one of
// them holds, false when none does.
TEST_P(AddressTests, EachTestAndTheirUnion) {
  const AddressCase& c = GetParam();
  const unsigned char* a = c.address.data();
  EXPECT_EQ(IsVirtualVendorAddress(a), c.vendor);
  EXPECT_EQ(IsDialUpAddress(a), c.dialUp);
  EXPECT_EQ(IsNullPrefixAddress(a), c.nullPrefix);
  EXPECT_EQ(IsExcludedAddress(a), c.vendor || c.dialUp || c.nullPrefix);
}

// The near misses set the bounds of the rules. 00:50:57 differs from a listed vendor in its third
// byte, and the same vendor bytes one place later do not count, so prefixes match only at the
// start. "DEST" needs its fourth letter (0x54, not 0x55), and the null prefix needs four zero
// bytes, not three.
INSTANTIATE_TEST_SUITE_P(
    Table, AddressTests,
    ::testing::Values(
        AddressCase{"VMware", {0x00, 0x50, 0x56, 0xC0, 0x00, 0x08}, true, false, false},
        AddressCase{"VMwareEsx", {0x00, 0x05, 0x69, 0x01, 0x02, 0x03}, true, false, false},
        AddressCase{"VMwareWorkstation", {0x00, 0x0C, 0x29, 0xAA, 0xBB, 0xCC}, true, false, false},
        AddressCase{"VirtualPc", {0x00, 0x03, 0xFF, 0x11, 0x22, 0x33}, true, false, false},
        AddressCase{"Vendor00038A", {0x00, 0x03, 0x8A, 0x11, 0x22, 0x33}, true, false, false},
        AddressCase{"VirtualBox", {0x08, 0x00, 0x27, 0x12, 0x34, 0x56}, true, false, false},
        AddressCase{"Xen", {0x00, 0x16, 0x3E, 0x12, 0x34, 0x56}, true, false, false},
        AddressCase{"Parallels", {0x00, 0x1C, 0x42, 0x12, 0x34, 0x56}, true, false, false},
        AddressCase{"NextToVMware", {0x00, 0x50, 0x57, 0xC0, 0x00, 0x08}, false, false, false},
        AddressCase{"VMwareBytesLater", {0x12, 0x00, 0x50, 0x56, 0x00, 0x08}, false, false, false},
        AddressCase{"DialUpDest", {0x44, 0x45, 0x53, 0x54, 0x42, 0x00}, false, true, false},
        AddressCase{"DialUpRas", {0x00, 0x53, 0x45, 0x00, 0x00, 0x00}, false, true, false},
        AddressCase{"DestThreeLetters", {0x44, 0x45, 0x53, 0x55, 0x00, 0x00}, false, false, false},
        AddressCase{"NullPrefix", {0x00, 0x00, 0x00, 0x00, 0x12, 0x34}, false, false, true},
        AddressCase{"AllZero", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, false, false, true},
        AddressCase{"ThreeZeroBytes", {0x00, 0x00, 0x00, 0x01, 0x12, 0x34}, false, false, false},
        AddressCase{"Ordinary", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, false, false, false}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.label); });

// A null pointer must be answered before a byte is read, and it counts as not excluded.
TEST(AddressTests, NullAddressIsNothing) {
  EXPECT_FALSE(IsVirtualVendorAddress(nullptr));
  EXPECT_FALSE(IsDialUpAddress(nullptr));
  EXPECT_FALSE(IsNullPrefixAddress(nullptr));
  EXPECT_FALSE(IsExcludedAddress(nullptr));
  EXPECT_EQ(MacToText(nullptr), "");
}

// The first array has eight bytes, and the last two, 77 and 88, must not show up. The second has
// lower-case literals and small values, for upper case and the leading zero.
TEST(MacToText, UpperCaseColonsSixBytesOnly) {
  const unsigned char a[8] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x77, 0x88};
  EXPECT_EQ(MacToText(a), "00:1A:2B:3C:4D:5E");
  const unsigned char b[6] = {0xFF, 0xab, 0x0c, 0x90, 0x01, 0xef};
  EXPECT_EQ(MacToText(b), "FF:AB:0C:90:01:EF");
}

// The rest of the record stays zero, as the ordering is checked through macText alone. snprintf
// keeps the text within its field and terminated.
AdapterRecord Record(const char* mac) {
  AdapterRecord r{};
  std::snprintf(r.macText, sizeof r.macText, "%s", mac);
  return r;
}

// Texts differing only in case are equal, so neither is greater than the other. A sort needs that:
// a comparison true both ways would break its ordering rules.
TEST(MacOrder, GreatestFirstWithoutRegardToCase) {
  EXPECT_TRUE(MacTextGreater("00:1A:2B:3C:4D:6F", "00:1A:2B:3C:4D:5E"));
  EXPECT_FALSE(MacTextGreater("00:1A:2B:3C:4D:5E", "00:1A:2B:3C:4D:6F"));
  // Hexadecimal letters stand above digits in either case.
  EXPECT_TRUE(MacTextGreater("0a:00:00:00:00:00", "09:00:00:00:00:00"));
  EXPECT_TRUE(MacTextGreater("0A:00:00:00:00:00", "09:00:00:00:00:00"));
  EXPECT_FALSE(MacTextGreater("00:1a:2b:3c:4d:5e", "00:1A:2B:3C:4D:5E"));
  EXPECT_FALSE(MacTextGreater("00:1A:2B:3C:4D:5E", "00:1a:2b:3c:4d:5e"));

  // The input is out of order and mixes cases, so "0a" must land between "F0" and "00", with 6F
  // ahead of 5E. The texts themselves keep the case they came with.
  std::vector<AdapterRecord> records = {Record("00:1A:2B:3C:4D:5E"), Record("F0:00:00:00:00:01"),
                                        Record("00:1A:2B:3C:4D:6F"), Record("0a:00:00:00:00:00")};
  SortAdapterRecords(records);
  std::vector<std::string> order;
  for (const AdapterRecord& r : records) order.emplace_back(r.macText);
  EXPECT_EQ(order, (std::vector<std::string>{"F0:00:00:00:00:01", "0a:00:00:00:00:00", "00:1A:2B:3C:4D:6F",
                                             "00:1A:2B:3C:4D:5E"}));
}

// Gives n distinct addresses, greatest first, by counting the last byte down: 3 gives FF, FE, FD.
// Holds for n up to 256.
std::vector<std::string> Addresses(int n) {
  std::vector<std::string> list;
  for (int i = 0; i < n; ++i) {
    char text[20];
    std::snprintf(text, sizeof text, "00:1A:2B:3C:4D:%02X", 0xFF - i);
    list.emplace_back(text);
  }
  return list;
}

// Joins the first count addresses without a separator, as the caches do; count must not exceed the
// size of the list.
std::string Joined(const std::vector<std::string>& list, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += list[i];
  return text;
}

// An address is 17 characters. The limit of 404 holds 23 of them (391) and would need 408 for a
// 24th; 199 holds 11 (187) and would need 204 for a 12th. The cases lie on both sides of these
// steps.
TEST(MacListCache, KeepsWholeAddressesUpToTheLimit) {
  struct Case {
    int given;
    std::size_t adapterKept, netBiosKept;
  };
  for (Case c : {Case{0, 0, 0}, Case{1, 1, 1}, Case{11, 11, 11}, Case{12, 12, 11}, Case{23, 23, 11},
                 Case{24, 23, 11}, Case{40, 23, 11}}) {
    SCOPED_TRACE(c.given);
    std::vector<std::string> list = Addresses(c.given);
    AdapterListCache adapters;
    adapters.Store(list);
    EXPECT_EQ(adapters.Text(), Joined(list, c.adapterKept));
    EXPECT_EQ(adapters.Filled(), c.given > 0);
    NetBiosListCache netbios;
    netbios.Store(list);
    EXPECT_EQ(netbios.Text(), Joined(list, c.netBiosKept));
  }
  EXPECT_EQ(AdapterListCache::kLimit, 404u);
  EXPECT_EQ(NetBiosListCache::kLimit, 199u);
}

// With nine characters allowed, "ABCD" and "EFGH" take eight, and "IJKL" is dropped whole rather
// than cut to one letter.
TEST(MacListCache, StoreReplacesAndNeverCutsAText) {
  MacListCache<10, 9> cache;
  cache.Store({"ABCD", "EFGH", "IJKL"});
  EXPECT_EQ(cache.Text(), "ABCDEFGH");
  cache.Store({"XY"});
  EXPECT_EQ(cache.Text(), "XY");  // nothing of the longer list is left behind
  cache.Store({"123456789"});
  EXPECT_EQ(cache.Text(), "123456789");  // exactly the limit
  // "AB" alone would fit, but storing stops at the first text that does not. Filled therefore
  // answers for what was kept, not for what was given.
  cache.Store({"1234567890", "AB"});
  EXPECT_EQ(cache.Text(), "");  // the first does not fit, and the order is kept
  EXPECT_FALSE(cache.Filled());
}

}  // namespace
