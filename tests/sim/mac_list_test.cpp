// The MAC lists against simulated stations: which adapters each list keeps,
// in which order, what the process keeps, and that every library and device
// is released.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "hardware/network/adapters.h"
#include "hardware/network/mac_address.h"
#include "hardware/network/mac_lists.h"
#include "platform/sim/libraries/station_libraries.h"
#include "platform/sim/network/station_network.h"
#include "platform/sim/os/station_os.h"
#include "platform/sim/station.h"
#include "station_fixture.h"
#include "system/os/os_family_code.h"
#include "system/os/os_probes.h"

namespace Sim = Vurn::Platform::Sim;

namespace {

using namespace Vurn::Hardware;

// Family codes as GetOsFamilyCode gives them. Passing one to GetMacListText picks the service
// without changing the station's version.
constexpr int kNt4 = 128;
constexpr int kWindows7 = 4096;

std::vector<std::uint8_t> Mac(const char* text) {
  unsigned v[6];
  EXPECT_EQ(std::sscanf(text, "%x:%x:%x:%x:%x:%x", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 6) << text;
  return {std::uint8_t(v[0]), std::uint8_t(v[1]), std::uint8_t(v[2]), std::uint8_t(v[3]), std::uint8_t(v[4]),
          std::uint8_t(v[5])};
}

// Type 6 is the Ethernet type the lists keep; OnlyEthernetIsListed passes 71 and 23 to have
// adapters left out.
Sim::NetworkAdapter Adapter(const std::string& name, const char* mac, std::uint32_t type = 6) {
  Sim::NetworkAdapter a;
  a.name = name;
  a.description = "Adapter " + name;
  a.address = Mac(mac);
  a.type = type;
  a.ipAddresses = {{"10.0.0.2", "255.0.0.0"}};
  return a;
}

// Adapter type 0xFE is kept by the NetBIOS list, and 0xFF is left out.
Sim::NetBiosLana Lana(std::uint8_t number, const char* mac, std::uint8_t type = 0xFE) {
  return {number, Mac(mac), type, {"WS-SIM-0042", "WORKGROUP"}};
}

class MacLists : public StationFixture {
 protected:
  // Drops the default station's own adapters, so each expected text holds nothing but what its
  // test adds.
  void SetUp() override {
    station().network.adapters.clear();
    station().network.netbios.clear();
  }
  Sim::NetworkState& network() { return station().network; }
  // Shows one address to both services. The LANA number is the count before the insertion, so the
  // first call gives LANA 0 and the second LANA 1.
  void AddBoth(const std::string& name, const char* mac) {
    network().adapters.push_back(Adapter(name, mac));
    network().netbios.push_back(Lana(static_cast<std::uint8_t>(network().netbios.size()), mac));
  }
};

// {B} is added second yet comes first, because 6F is above 5E in the last byte. Two addresses of
// 17 characters with nothing between them make the 34.
TEST_F(MacLists, GreaterAddressFirstWithoutSeparator) {
  AddBoth("{A}", "00:1A:2B:3C:4D:5E");
  AddBoth("{B}", "00:1A:2B:3C:4D:6F");
  // Further IP addresses put room between the reply's entries.
  network().adapters[0].ipAddresses = {{"10.0.0.2", "255.0.0.0"}, {"10.0.0.3", "255.0.0.0"}};
  const std::string expected = "00:1A:2B:3C:4D:6F00:1A:2B:3C:4D:5E";
  EXPECT_EQ(GetAdapterMacList(), expected);
  EXPECT_EQ(GetNetBiosMacList(true), expected);
  EXPECT_EQ(GetPermanentMacListText(true), expected);
  EXPECT_EQ(expected.size(), 34u);
}

struct ExcludedCase {
  const char* label;
  const char* mac;
};

// Each row is an address the filter must drop. It is added beside a real one, so an empty list
// cannot pass for a filtered one.
class ExcludedAddresses : public MacLists, public ::testing::WithParamInterface<ExcludedCase> {};

TEST_P(ExcludedAddresses, LeftOutOfFilteredListsOnly) {
  const char* mac = GetParam().mac;
  AddBoth("{REAL}", "00:1A:2B:3C:4D:5E");
  AddBoth("{ODD}", mac);
  const std::string real = "00:1A:2B:3C:4D:5E";
  // The expected text goes through the same formatter as the lists. The temporary vector lives
  // until the end of this statement, so the pointer from data() stays valid for the call.
  const std::string odd = MacToText(Mac(mac).data());
  EXPECT_EQ(GetAdapterMacList(), real);
  EXPECT_EQ(GetNetBiosMacList(true), real);
  EXPECT_EQ(GetPermanentMacListText(true), real);

  // The burned-in list honours the request; the odd addresses sort below or
  // above the real one by their own value.
  std::string both = std::max(odd, real) + std::min(odd, real);
  EXPECT_EQ(GetPermanentMacListText(false), both);
  // The NetBIOS list kept above was filtered, and it would be returned again whatever the flag.
  // The burned-in list needs no reset because it is not kept. For the VMware row the unfiltered
  // text starts with 00:50:56, and for the null prefix with the real address.
  ResetMacListCaches();
  EXPECT_EQ(GetNetBiosMacList(false), both);
  // The adapter list filters whatever its caller asks.
  EXPECT_EQ(GetMacListText(false, kWindows7), real);
}

INSTANTIATE_TEST_SUITE_P(Table, ExcludedAddresses,
                         ::testing::Values(ExcludedCase{"VMware", "00:50:56:C0:00:08"},
                                           ExcludedCase{"VirtualBox", "08:00:27:AA:BB:CC"},
                                           ExcludedCase{"DialUpDest", "44:45:53:54:42:00"},
                                           ExcludedCase{"DialUpRas", "00:53:45:00:00:00"},
                                           ExcludedCase{"NullPrefix", "00:00:00:00:12:34"}),
                         [](const ::testing::TestParamInfo<ExcludedCase>& info) { return std::string(info.param.label); });

// The addresses of the wrong types are greater than the LAN one, so any that slipped through would
// stand first. The unfiltered forms are asked where there is a choice, which shows that the type
// check does not depend on the address filter.
TEST_F(MacLists, OnlyEthernetIsListed) {
  network().adapters = {Adapter("{WIFI}", "00:21:6A:01:02:03", 71), Adapter("{PPP}", "00:21:6A:01:02:04", 23),
                        Adapter("{LAN}", "00:1A:2B:3C:4D:5E")};
  network().netbios = {Lana(0, "00:21:6A:01:02:05", 0xFF), Lana(1, "00:1A:2B:3C:4D:5E")};
  EXPECT_EQ(GetAdapterMacList(), "00:1A:2B:3C:4D:5E");
  EXPECT_EQ(GetPermanentMacListText(false), "00:1A:2B:3C:4D:5E");
  EXPECT_EQ(GetNetBiosMacList(false), "00:1A:2B:3C:4D:5E");
}

TEST_F(MacLists, NoAdaptersGivesEmptyAndIsAskedAgain) {
  EXPECT_EQ(GetAdapterMacList(), "");
  EXPECT_EQ(GetNetBiosMacList(true), "");
  EXPECT_EQ(GetPermanentMacListText(true), "");
  // The two enumerations are those of the adapter list and of the burned-in list, which walks the
  // same adapters before it opens any device.
  EXPECT_EQ(station().calls.Count("GetAdaptersInfo"), 2);  // once per enumeration: no data, no second call
  AddBoth("{A}", "00:1A:2B:3C:4D:5E");
  // An empty answer is not cached, so an adapter that appears later is seen without
  // ResetMacListCaches.
  EXPECT_EQ(GetAdapterMacList(), "00:1A:2B:3C:4D:5E");
  EXPECT_EQ(GetNetBiosMacList(true), "00:1A:2B:3C:4D:5E");
}

TEST_F(MacLists, FirstNonEmptyAnswerIsKept) {
  AddBoth("{A}", "00:1A:2B:3C:4D:5E");
  AddBoth("{B}", "00:1A:2B:3C:4D:6F");
  const std::string first = "00:1A:2B:3C:4D:6F00:1A:2B:3C:4D:5E";
  EXPECT_EQ(GetAdapterMacList(), first);
  EXPECT_EQ(GetNetBiosMacList(true), first);
  // Taken after both lists are filled, so equality further down means that neither service was
  // asked again.
  int asked = station().calls.Count("GetAdaptersInfo") + station().calls.Count("Netbios");
  // {B} holds the greater address, so a fresh answer would have lost its first 17 characters and
  // could not equal the kept one.
  network().adapters.pop_back();
  network().netbios.pop_back();
  EXPECT_EQ(GetAdapterMacList(), first);
  EXPECT_EQ(GetNetBiosMacList(true), first);
  EXPECT_EQ(station().calls.Count("GetAdaptersInfo") + station().calls.Count("Netbios"), asked);
  // The burned-in list is asked afresh.
  EXPECT_EQ(GetPermanentMacListText(true), "00:1A:2B:3C:4D:5E");
}

// The current-address list comes from one cache, whoever asks first.
TEST_F(MacLists, FamilyChoosesTheServiceAndTheCacheIsShared) {
  // The services report different last bytes, 5E and 08 against 60 and 09, so each text tells
  // which of them answered.
  network().adapters = {Adapter("{A}", "00:1A:2B:3C:4D:5E"), Adapter("{VM}", "00:50:56:C0:00:08")};
  network().netbios = {Lana(0, "00:1A:2B:3C:4D:60"), Lana(1, "00:50:56:C0:00:09")};

  // The flag has no effect on this path: the adapter list drops the VMware address for false as
  // well as for true.
  EXPECT_EQ(GetMacListText(false, kWindows7), "00:1A:2B:3C:4D:5E");
  EXPECT_EQ(GetMacListText(true, kWindows7), "00:1A:2B:3C:4D:5E");
  EXPECT_EQ(GetMacListText(false, 0), "00:1A:2B:3C:4D:5E");  // unrecognised system: not NT 4.0
  EXPECT_EQ(station().calls.Count("Netbios"), 0);

  // The first NT 4.0 request fills the cache unfiltered, and the next one gets that text although
  // it asks for filtering. After the reset the filtered request comes first, and then its text is
  // what the unfiltered one gets. The flag matters just when the cache is filled.
  EXPECT_EQ(GetMacListText(false, kNt4), "00:50:56:C0:00:0900:1A:2B:3C:4D:60");
  EXPECT_EQ(GetMacListText(true, kNt4), "00:50:56:C0:00:0900:1A:2B:3C:4D:60");
  ResetMacListCaches();
  EXPECT_EQ(GetMacListText(true, kNt4), "00:1A:2B:3C:4D:60");
  EXPECT_EQ(GetMacListText(false, kNt4), "00:1A:2B:3C:4D:60");
}

TEST_F(MacLists, PlainFormAsksTheRunningSystem) {
  network().adapters = {Adapter("{A}", "00:1A:2B:3C:4D:5E")};
  network().netbios = {Lana(0, "00:1A:2B:3C:4D:60")};
  EXPECT_EQ(GetMacListText(true), "00:1A:2B:3C:4D:5E");  // the default station runs Windows 7
  ResetMacListCaches();
  station().os.version.major = 4;
  station().os.version.minor = 0;
  station().os.version.build = 1381;
  // The system probes keep their answers apart from the MAC lists, so both caches have to be reset
  // before version 4.0 can be seen.
  Vurn::System::ResetOsProbeCaches();
  // Stops the test if the edited version is not recognised; otherwise a wrong list below could be
  // blamed on the choice of service.
  ASSERT_EQ(Vurn::System::GetOsFamilyCode(), kNt4);
  EXPECT_EQ(GetMacListText(true), "00:1A:2B:3C:4D:60");
}

TEST_F(MacLists, SameAdapterOnSeveralLanasIsListedEachTime) {
  // The LANA numbers have gaps, so the list must use the numbers enumerated and not count up from
  // 0. The address on LANAs 0 and 3 appears twice, after the greater one from LANA 6.
  network().netbios = {Lana(0, "00:1A:2B:3C:4D:5E"), Lana(3, "00:1A:2B:3C:4D:5E"), Lana(6, "00:1A:2B:3C:4D:6F")};
  EXPECT_EQ(GetNetBiosMacList(true), "00:1A:2B:3C:4D:6F00:1A:2B:3C:4D:5E00:1A:2B:3C:4D:5E");
}

TEST_F(MacLists, PermanentListNeedsAnOpenable8023Device) {
  network().adapters = {Adapter("{A}", "00:1A:2B:3C:4D:01"), Adapter("{TOKEN}", "00:1A:2B:3C:4D:02"),
                        Adapter("{LOCKED}", "00:1A:2B:3C:4D:03"), Adapter("{GONE}", "00:1A:2B:3C:4D:04")};
  // Three ways to fail: another medium than 802.3, a device that refuses to open and a device that
  // is not there. Each costs its own adapter its place and leaves the rest of the list intact.
  network().adapters[1].ndis.medium = Sim::kMedium802_5;
  network().adapters[2].ndis.openable = false;
  network().adapters[3].ndis.present = false;
  EXPECT_EQ(GetPermanentMacListText(false), "00:1A:2B:3C:4D:01");
  // The adapter list opens no NDIS device, so all four addresses stay, from 04 down to 01.
  EXPECT_EQ(GetAdapterMacList(), "00:1A:2B:3C:4D:0400:1A:2B:3C:4D:0300:1A:2B:3C:4D:0200:1A:2B:3C:4D:01");
}

TEST_F(MacLists, PermanentListFollowsTheCurrentAddresses) {
  // {A}'s address was changed by software to a smaller one than {B}'s.
  network().adapters = {Adapter("{A}", "00:1A:2B:00:00:01"), Adapter("{B}", "00:1A:2B:00:00:02")};
  network().adapters[0].ndis.permanentAddress = Mac("00:1A:2B:99:99:99");
  network().adapters[1].ndis.permanentAddress = Mac("00:1A:2B:11:11:11");
  // {B} comes first because its current address ends in 02 against 01 for {A}, although its
  // burned-in address 11:11:11 is the smaller. Sorting by the burned-in values would reverse this
  // text.
  EXPECT_EQ(GetPermanentMacListText(true), "00:1A:2B:11:11:1100:1A:2B:99:99:99");
  // A burned-in VMware address is filtered on its own value.
  network().adapters[1].ndis.permanentAddress = Mac("00:0C:29:11:11:11");
  // {B}'s current address has no VMware prefix, so a filter that looked at the current address
  // would have kept this adapter.
  EXPECT_EQ(GetPermanentMacListText(true), "00:1A:2B:99:99:99");
  EXPECT_EQ(GetPermanentMacListText(false), "00:0C:29:11:11:1100:1A:2B:99:99:99");
}

TEST_F(MacLists, BeyondTheCacheLimitsWholeGreatestAddressesAreKept) {
  for (int i = 0; i < 30; ++i) {
    char mac[20];
    std::snprintf(mac, sizeof mac, "00:1A:2B:3C:4D:%02X", 0x10 + i);
    AddBoth("{" + std::to_string(i) + "}", mac);
  }
  // Builds the count greatest addresses, downwards from i = 29, which is 0x10 + 29 = 0x2D. A count
  // of 11 ends at i = 19, so at 0x23.
  auto expected = [](int count) {
    std::string text;
    for (int i = 29; i > 29 - count; --i) {
      char mac[20];
      std::snprintf(mac, sizeof mac, "00:1A:2B:3C:4D:%02X", 0x10 + i);
      text += mac;
    }
    return text;
  };
  // The kept texts are 23 * 17 = 391 and 11 * 17 = 187 characters long. The limit falls between
  // addresses and drops the smallest ones, so no address is cut in the middle.
  EXPECT_EQ(GetAdapterMacList(), expected(23));
  EXPECT_EQ(GetNetBiosMacList(true), expected(11));
  EXPECT_EQ(GetPermanentMacListText(true), expected(30));  // not kept, so not limited
}

TEST_F(MacLists, LibrariesComeFromTheSystemFolderAndAreReleased) {
  AddBoth("{A}", "00:1A:2B:3C:4D:5E");
  network().adapters[0].ndis.medium = Sim::kMedium802_5;  // the device is opened, then refused
  // The baseline for the check below: each library and device opened by the three lists must be
  // closed again, also on the path where the device is refused.
  const int handles = station().openHandles;
  EXPECT_NE(GetAdapterMacList(), "");
  EXPECT_NE(GetNetBiosMacList(true), "");
  EXPECT_EQ(GetPermanentMacListText(true), "");
  EXPECT_EQ(station().openHandles, handles);
  // One load per list. The burned-in list loads Iphlpapi.dll again, since the adapter list has
  // already released its own.
  EXPECT_EQ(station().calls.Count("LoadLibraryExA"), 3);
  EXPECT_EQ(station().calls.Count("FreeLibrary"), 3);
  // The single adapter's device is opened once, and is closed even though its medium keeps it out
  // of the list.
  EXPECT_EQ(station().calls.Count("CreateFileA"), 1);
  EXPECT_EQ(station().calls.Count("CloseHandle"), 1);
  std::vector<std::string> expected = {"C:\\Windows\\system32\\Iphlpapi.dll", "C:\\Windows\\system32\\Netapi32.dll",
                                       "C:\\Windows\\system32\\Iphlpapi.dll"};
  EXPECT_EQ(station().libraries.loadRequests, expected);
}

// A null function means that the whole library is missing; otherwise the library loads and the
// named export is not found.
struct MissingCase {
  const char* label;
  const char* library;
  const char* function;
};

class MissingPieces : public MacLists, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingPieces, GiveEmptyListsAndReleaseEverything) {
  AddBoth("{A}", "00:1A:2B:3C:4D:5E");
  if (GetParam().function == nullptr) {
    station().libraries.missingLibraries.insert(GetParam().library);
  } else {
    // Missing exports are keyed as "library!function", for example "netapi32.dll!Netbios".
    station().libraries.missingFunctions.insert(std::string(GetParam().library) + "!" + GetParam().function);
  }
  // A gap in one library must not disturb the other's list. The burned-in list falls with
  // iphlpapi.dll, from which it gets the adapters whose devices it opens.
  const bool iphlpapi = std::string(GetParam().library) == "iphlpapi.dll";
  const int handles = station().openHandles;
  EXPECT_EQ(GetAdapterMacList(), iphlpapi ? "" : "00:1A:2B:3C:4D:5E");
  EXPECT_EQ(GetPermanentMacListText(true), iphlpapi ? "" : "00:1A:2B:3C:4D:5E");
  EXPECT_EQ(GetNetBiosMacList(true), iphlpapi ? "00:1A:2B:3C:4D:5E" : "");
  EXPECT_EQ(station().openHandles, handles);
  // The service with the gap is never called, whether its library or just its entry is missing.
  EXPECT_EQ(station().calls.Count(iphlpapi ? "GetAdaptersInfo" : "Netbios"), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, MissingPieces,
                         ::testing::Values(MissingCase{"Iphlpapi", "iphlpapi.dll", nullptr},
                                           MissingCase{"GetAdaptersInfo", "iphlpapi.dll", "GetAdaptersInfo"},
                                           MissingCase{"Netapi32", "netapi32.dll", nullptr},
                                           MissingCase{"Netbios", "netapi32.dll", "Netbios"}),
                         [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.label); });

TEST_F(MacLists, FirstRequestsAtOnceComputeOnce) {
  AddBoth("{A}", "00:1A:2B:3C:4D:5E");
  AddBoth("{B}", "00:1A:2B:3C:4D:6F");
  // Holds the threads back until all eight exist, so that their first requests meet while the
  // caches are still empty.
  std::atomic<bool> go{false};
  std::vector<std::string> adapterLists(8), netbiosLists(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    // i is captured by value because the loop goes on changing it. Each thread writes just its own
    // elements, and they are read after the joins, so the vectors need no lock.
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      adapterLists[i] = GetAdapterMacList();
      netbiosLists[i] = GetNetBiosMacList(true);
    });
  }
  go = true;
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(adapterLists[i], "00:1A:2B:3C:4D:6F00:1A:2B:3C:4D:5E");
    EXPECT_EQ(netbiosLists[i], "00:1A:2B:3C:4D:6F00:1A:2B:3C:4D:5E");
  }
  // One question, with room for a few dozen adapters: no size query first.
  EXPECT_EQ(station().calls.Count("GetAdaptersInfo"), 1);
  // For two LANAs that is five calls; a second computation by any thread would raise the count.
  EXPECT_EQ(station().calls.Count("Netbios"), 1 + 2 * 2);  // enumerate, then reset and status per LANA
}

// More adapters than the first buffer holds (30 entries of 640 bytes): the
// service says how much it needs, and the second question gets them all.
TEST_F(MacLists, AReplyLargerThanTheFirstBufferIsReadWhole) {
  network().adapters.clear();
  for (int i = 0; i < 30; ++i) {
    char mac[18];
    // i + 16 runs from 0x10 to 0x2D, and 30 entries of 640 bytes need 19200 bytes.
    std::snprintf(mac, sizeof mac, "00:1A:2B:3C:4D:%02X", i + 16);
    network().adapters.push_back(Adapter("{" + std::to_string(i) + "}", mac));
  }
  const std::string list = GetAdapterMacList();
  // The list keeps 23 whole addresses, the greatest first: 0x2D down to 0x17.
  EXPECT_EQ(list.size(), 23u * 17u);
  EXPECT_EQ(list.substr(0, 17), "00:1A:2B:3C:4D:2D");
  // Offset 22 * 17 = 374 is the start of the 23rd and last address.
  EXPECT_EQ(list.substr(22 * 17), "00:1A:2B:3C:4D:17");
  // The first question fails for lack of room and reports the size; the second brings the data.
  EXPECT_EQ(station().calls.Count("GetAdaptersInfo"), 2);
}

TEST_F(MacLists, AdapterRecordsAndThePermanentAddressQuery) {
  // The name is 122 characters long and the record keeps 99: the brace and 98 of the N, without
  // the closing brace. The description is cut from 131 to 99 in the same way.
  network().adapters = {Adapter("{" + std::string(120, 'N') + "}", "00:50:56:C0:00:08"),
                        Adapter("{B}", "00:1A:2B:3C:4D:5E")};
  network().adapters[0].description = std::string(131, 'D');
  // kEvery turns the address filter off, so the VMware adapter gets a record too.
  CAdaptersInfo unfiltered(Vurn::Hardware::AdapterChoice::kEvery);
  const std::vector<AdapterRecord>* records = unfiltered.Adapters();
  ASSERT_NE(records, nullptr);
  ASSERT_EQ(records->size(), 2u);
  EXPECT_STREQ((*records)[0].macText, "00:50:56:C0:00:08");
  EXPECT_EQ(std::string((*records)[0].name), "{" + std::string(98, 'N'));
  EXPECT_EQ(std::string((*records)[0].description), std::string(99, 'D'));
  EXPECT_EQ(unfiltered.Adapters()->size(), 2u);  // asked again, not appended

  CPhysicalMacAddress physical;
  unsigned char out[7] = {};
  // The buffer has to be larger than the six bytes of an address: 7 is accepted, and 6 is refused
  // for the same adapter.
  EXPECT_TRUE(physical.GetPermanentAddress("{B}", out, 7));
  EXPECT_EQ(MacToText(out), "00:1A:2B:3C:4D:5E");
  EXPECT_FALSE(physical.GetPermanentAddress("{B}", out, 6));  // no room beyond the six bytes
  EXPECT_FALSE(physical.GetPermanentAddress(nullptr, out, 7));
  EXPECT_FALSE(physical.GetPermanentAddress("{NONE}", out, 7));
  // Starts away from zero, so the 0 checked below must have been written by the failed query. Four
  // bytes are too few for a six-byte address.
  DWORD returned = 99;
  unsigned char reply[4];
  EXPECT_FALSE(physical.QueryAdapterOid("{B}", OID_802_3_PERMANENT_ADDRESS, reply, sizeof reply, &returned));
  EXPECT_EQ(returned, 0u);
}

}  // namespace
