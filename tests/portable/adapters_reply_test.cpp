// Walking the linked reply of the adapter-information service, built here by
// hand the way the service lays it out: entries linked through Next, with the
// further address strings of an entry between it and the next entry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hardware/network/adapters.h"
#include "hardware/network/mac_address.h"

namespace {

using namespace Vurn::Hardware;

struct Entry {
  std::string name;
  std::string description;
  std::vector<unsigned char> address;
  UINT type;
  std::size_t offset;  // where the entry starts in the reply
};

// Writes the entries that fit into buffer[0, capacity) and links them in
// list order; a link may point at an entry that did not fit.
void BuildReply(unsigned char* buffer, std::size_t capacity, const std::vector<Entry>& entries) {
  if (capacity == 0) return;
  std::memset(buffer, 0, capacity);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (e.offset + sizeof(IP_ADAPTER_INFO) > capacity) continue;
    auto* info = reinterpret_cast<IP_ADAPTER_INFO*>(buffer + e.offset);
    std::snprintf(info->AdapterName, sizeof info->AdapterName, "%s", e.name.c_str());
    std::snprintf(info->Description, sizeof info->Description, "%s", e.description.c_str());
    info->AddressLength = static_cast<UINT>(e.address.size());
    std::memcpy(info->Address, e.address.data(), e.address.size());
    info->Type = e.type;
    info->Next = i + 1 < entries.size() ? reinterpret_cast<IP_ADAPTER_INFO*>(buffer + entries[i + 1].offset) : nullptr;
  }
}

constexpr std::size_t kEntry = sizeof(IP_ADAPTER_INFO);
constexpr std::size_t kAddressString = sizeof(IP_ADDR_STRING);

// Three Ethernet adapters and a wireless one; the second entry carries two
// further IP addresses, and the list order is not the buffer order.
std::vector<Entry> GoodReply() {
  return {
      {"{A}", "First", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, MIB_IF_TYPE_ETHERNET, 0},
      {"{B}", "Second", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x6F}, MIB_IF_TYPE_ETHERNET, 2 * kEntry + 2 * kAddressString},
      {"{W}", "Wireless", {0x00, 0x21, 0x6A, 0x01, 0x02, 0x03}, IF_TYPE_IEEE80211, kEntry},
      {"{C}", "Third", {0x00, 0x50, 0x56, 0xC0, 0x00, 0x08}, MIB_IF_TYPE_ETHERNET, 3 * kEntry + 2 * kAddressString},
  };
}
constexpr std::size_t kGoodSize = 4 * kEntry + 2 * kAddressString;

std::vector<std::string> Names(const std::vector<AdapterRecord>& records) {
  std::vector<std::string> names;
  for (const AdapterRecord& r : records) names.push_back(std::string(r.name) + "=" + r.macText);
  return names;
}

TEST(AdaptersReply, FollowsTheLinksAndKeepsEthernetOnly) {
  std::vector<unsigned char> reply(kGoodSize);
  BuildReply(reply.data(), reply.size(), GoodReply());
  std::vector<AdapterRecord> records =
      ReadAdaptersReply(reply.data(), reply.size(), Vurn::Hardware::AdapterChoice::kEvery);
  EXPECT_EQ(Names(records), (std::vector<std::string>{"{A}=00:1A:2B:3C:4D:5E", "{B}=00:1A:2B:3C:4D:6F",
                                                      "{C}=00:50:56:C0:00:08"}));
  EXPECT_STREQ(records[1].description, "Second");
}

TEST(AdaptersReply, FilterLeavesEntriesOut) {
  std::vector<unsigned char> reply(kGoodSize);
  BuildReply(reply.data(), reply.size(), GoodReply());
  EXPECT_EQ(Names(ReadAdaptersReply(reply.data(), reply.size(), Vurn::Hardware::AdapterChoice::kIdentifying)),
            (std::vector<std::string>{"{A}=00:1A:2B:3C:4D:5E", "{B}=00:1A:2B:3C:4D:6F"}));
}

TEST(AdaptersReply, LongTextsAreCutToTheRecord) {
  std::string longName = "{" + std::string(250, 'N') + "}";
  std::string longDescription(131, 'D');
  std::vector<unsigned char> reply(kEntry);
  BuildReply(reply.data(), reply.size(), {{longName, longDescription, {1, 2, 3, 4, 5, 6}, MIB_IF_TYPE_ETHERNET, 0}});
  auto* info = reinterpret_cast<IP_ADAPTER_INFO*>(reply.data());
  // An unterminated description field is read only to its end.
  std::memset(info->Description, 'U', sizeof info->Description);
  std::vector<AdapterRecord> records =
      ReadAdaptersReply(reply.data(), reply.size(), Vurn::Hardware::AdapterChoice::kEvery);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(std::string(records[0].name), longName.substr(0, 99));
  EXPECT_EQ(std::string(records[0].description), std::string(99, 'U'));
  EXPECT_STREQ(records[0].macText, "01:02:03:04:05:06");
}

// Every shorter reply: only the entries lying wholly inside it are read, up
// to the first link that leads out of it.
TEST(AdaptersReply, EveryTruncation) {
  const std::vector<Entry> entries = GoodReply();
  for (std::size_t size = 0; size <= kGoodSize; ++size) {
    SCOPED_TRACE(size);
    std::vector<unsigned char> reply(size);
    BuildReply(reply.data(), reply.size(), entries);
    std::vector<std::string> expected;
    for (const Entry& e : entries) {
      if (e.offset + kEntry > size) break;
      if (e.type == MIB_IF_TYPE_ETHERNET) expected.push_back(e.name + "=" + MacToText(e.address.data()));
    }
    EXPECT_EQ(Names(ReadAdaptersReply(size == 0 ? nullptr : reply.data(), size, Vurn::Hardware::AdapterChoice::kEvery)),
              expected);
  }
}

TEST(AdaptersReply, CircularLinkEnds) {
  std::vector<unsigned char> reply(2 * kEntry);
  BuildReply(reply.data(), reply.size(),
             {{"{A}", "", {0, 1, 2, 3, 4, 5}, MIB_IF_TYPE_ETHERNET, 0},
              {"{B}", "", {0, 1, 2, 3, 4, 6}, MIB_IF_TYPE_ETHERNET, kEntry}});
  reinterpret_cast<IP_ADAPTER_INFO*>(reply.data() + kEntry)->Next = reinterpret_cast<IP_ADAPTER_INFO*>(reply.data());
  EXPECT_EQ(ReadAdaptersReply(reply.data(), reply.size(), Vurn::Hardware::AdapterChoice::kEvery).size(), 2u);
}

}  // namespace
