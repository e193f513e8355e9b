// The simulated network services answer as Windows does for the requests the
// collectors make, and refuse malformed ones the way Windows would.
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "platform/handles.h"
#include "platform/sim/network/station_network.h"
#include "platform/sim/station.h"
#include "platform/win32.h"
#include "station_fixture.h"

namespace Sim = Vurn::Platform::Sim;

namespace {

// Drives the simulated Windows network services through the same Win32 calls a program would make,
// and compares return codes, sizes and reply bytes. The fixture tests first edit the station's
// network state, which later calls then answer from. Library functions are looked up by name
// through Bind, while the NDIS device is opened with CreateFileA and queried with DeviceIoControl.
// The NetworkProfile tests use no fixture: they turn JSON into a station and look at the lists it
// holds.
typedef DWORD(WINAPI* GetAdaptersInfoFunction)(PIP_ADAPTER_INFO, PULONG);
typedef UCHAR(APIENTRY* NetbiosFunction)(PNCB);

template <typename F>
F Bind(HMODULE module, const char* name) {
  // The detour through void (*)() avoids the warning GCC gives when one function pointer type is
  // cast straight to an unrelated one. A name that is not found stays null through both casts, so
  // callers assert on the result before using it.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

// Fields not set here keep the defaults of NetworkAdapter; the Ethernet type expected further down
// comes from there.
Sim::NetworkAdapter Adapter(const char* name, std::vector<std::uint8_t> address) {
  Sim::NetworkAdapter a;
  a.name = name;
  a.description = std::string("Adapter ") + name;
  a.address = std::move(address);
  a.ipAddresses = {{"10.0.0.2", "255.0.0.0"}};
  return a;
}

class NetworkSim : public StationFixture {
 protected:
  // Returns a reference, so an edit reaches the live station and can be made between two calls of
  // one test.
  Sim::NetworkState& network() { return station().network; }
};

TEST_F(NetworkSim, GetAdaptersInfoAsksForTheSizeFirst) {
  Sim::NetworkAdapter multi = Adapter("{M}", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});
  multi.ipAddresses = {{"10.0.0.2", "255.0.0.0"}, {"10.0.0.3", "255.0.0.0"}, {"10.0.0.4", "255.0.0.0"}};
  // Eight address bytes fill the whole Address field of IP_ADAPTER_INFO, where the first adapter
  // uses six.
  network().adapters = {multi, Adapter("{S}", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x6F, 0x01, 0x02})};
  Vurn::Platform::ModuleHandle lib(::LoadLibraryA("iphlpapi.dll"));
  auto getAdaptersInfo = Bind<GetAdaptersInfoFunction>(lib.Get(), "GetAdaptersInfo");
  ASSERT_NE(getAdaptersInfo, nullptr);

  // Each entry holds its first IP address inside itself. Of the three addresses of {M} only two
  // need an IP_ADDR_STRING of their own, and {S} needs none.
  const ULONG needed = 2 * sizeof(IP_ADAPTER_INFO) + 2 * sizeof(IP_ADDR_STRING);
  EXPECT_EQ(getAdaptersInfo(nullptr, nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ULONG size = 0;
  EXPECT_EQ(getAdaptersInfo(nullptr, &size), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(size, needed);
  // The 16 spare bytes keep the 0xCC pattern, so a write past the reply shows up at
  // buffer[needed].
  std::vector<unsigned char> buffer(needed + 16, 0xCC);
  size = needed - 1;
  EXPECT_EQ(getAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &size),
            static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(size, needed);
  EXPECT_EQ(buffer[0], 0xCC);  // nothing written into a buffer too small

  // The failed call above wrote the needed size back into size, so this call offers exactly that
  // many bytes although the buffer is larger.
  ASSERT_EQ(getAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &size), static_cast<DWORD>(NO_ERROR));
  auto* first = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
  EXPECT_STREQ(first->AdapterName, "{M}");
  EXPECT_EQ(first->Type, static_cast<UINT>(MIB_IF_TYPE_ETHERNET));
  EXPECT_EQ(first->AddressLength, 6u);
  // The further addresses lie between the entries, so the second entry is
  // not at sizeof(IP_ADAPTER_INFO).
  IP_ADAPTER_INFO* second = first->Next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(reinterpret_cast<unsigned char*>(second), buffer.data() + sizeof(IP_ADAPTER_INFO) + 2 * sizeof(IP_ADDR_STRING));
  EXPECT_STREQ(first->IpAddressList.Next->Next->IpAddress.String, "10.0.0.4");
  EXPECT_STREQ(second->AdapterName, "{S}");
  EXPECT_EQ(second->AddressLength, 8u);
  EXPECT_EQ(second->Address[7], 0x02);
  EXPECT_EQ(second->Next, nullptr);
  EXPECT_EQ(buffer[needed], 0xCC);  // nothing written past the reply

  network().adapters.clear();
  // The size is ample here, so the error can only come from the empty adapter list. With a null
  // buffer the answer is the same, not the overflow code that asks for more room.
  size = static_cast<ULONG>(buffer.size());
  EXPECT_EQ(getAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &size), static_cast<DWORD>(ERROR_NO_DATA));
  EXPECT_EQ(getAdaptersInfo(nullptr, &size), static_cast<DWORD>(ERROR_NO_DATA));
}

struct NetbiosFixture : NetworkSim {
  void SetUp() override {
    lib = Vurn::Platform::ModuleHandle(::LoadLibraryA("netapi32.dll"));
    netbios = Bind<NetbiosFunction>(lib.Get(), "Netbios");
    // A fatal failure in SetUp makes GoogleTest skip the test body, so Submit never calls through
    // a null pointer.
    ASSERT_NE(netbios, nullptr);
  }
  // Builds a fresh NCB for each request, so nothing carries over from the one before. The callname
  // must supply NCBNAMSZ (16) bytes, because memcpy copies that many whatever the text; the
  // default is an asterisk and 15 blanks, which asks for the local adapter.
  UCHAR Submit(UCHAR command, UCHAR lana, void* buffer, WORD length, const char* callname = "*               ") {
    ncb = NCB{};
    ncb.ncb_command = command;
    ncb.ncb_lana_num = lana;
    ncb.ncb_buffer = static_cast<PUCHAR>(buffer);
    ncb.ncb_length = length;
    std::memcpy(ncb.ncb_callname, callname, NCBNAMSZ);
    return netbios(&ncb);
  }
  // Kept as a member so that the library stays loaded as long as the function pointer taken from
  // it is in use.
  Vurn::Platform::ModuleHandle lib;
  NetbiosFunction netbios = nullptr;
  // A member rather than a local of Submit, so that tests can read ncb_retcode and ncb_length
  // after the call.
  NCB ncb{};
};

TEST_F(NetbiosFixture, EnumerateResetAndAdapterStatus) {
  // The LANA numbers 3 and 5 leave gaps, so a reply that gave list positions instead of numbers
  // would fail. The first has three names, one of them twice; the second has none.
  network().netbios = {{3, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, 0xFE, {"HOST", "WORKGROUP", "HOST"}},
                       {5, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x6F}, 0xFF, {}}};
  LANA_ENUM lanas{};
  EXPECT_EQ(Submit(NCBENUM, 0, &lanas, sizeof lanas - 1), NRC_BUFLEN);
  ASSERT_EQ(Submit(NCBENUM, 0, &lanas, sizeof lanas), NRC_GOODRET);
  ASSERT_EQ(lanas.length, 2);
  EXPECT_EQ(lanas.lana[0], 3);
  EXPECT_EQ(lanas.lana[1], 5);

  ADAPTER_STATUS status{};
  // A LANA must be reset by the process before its status is given.
  EXPECT_EQ(Submit(NCBASTAT, 3, &status, sizeof status), NRC_ENVNOTDEF);
  EXPECT_EQ(ncb.ncb_retcode, NRC_ENVNOTDEF);
  // LANA 7 is not in the list, so there is nothing to reset.
  EXPECT_EQ(Submit(NCBRESET, 7, nullptr, 0), NRC_BRIDGE);
  EXPECT_EQ(Submit(NCBRESET, 3, nullptr, 0), NRC_GOODRET);
  EXPECT_EQ(Submit(NCBASTAT, 3, &status, sizeof status - 1), NRC_BUFLEN);
  // HOST is one of the names of LANA 3, yet a status request that names it instead of the asterisk
  // times out.
  EXPECT_EQ(Submit(NCBASTAT, 3, &status, sizeof status, "HOST            "), NRC_CMDTMO);

  // The fixed part alone: the name table does not fit, the fixed part is
  // filled all the same.
  EXPECT_EQ(Submit(NCBASTAT, 3, &status, sizeof status), NRC_INCOMP);
  EXPECT_EQ(std::memcmp(status.adapter_address, "\x00\x1A\x2B\x3C\x4D\x5E", 6), 0);
  EXPECT_EQ(status.adapter_type, 0xFE);
  EXPECT_EQ(status.name_count, 3);
  // The length comes back as the bytes really filled: the fixed part without any name.
  EXPECT_EQ(ncb.ncb_length, sizeof status);

  std::vector<unsigned char> room(sizeof(ADAPTER_STATUS) + 3 * sizeof(NAME_BUFFER));
  EXPECT_EQ(Submit(NCBASTAT, 3, room.data(), static_cast<WORD>(room.size())), NRC_GOODRET);
  auto* names = reinterpret_cast<NAME_BUFFER*>(room.data() + sizeof(ADAPTER_STATUS));
  // Names are padded with blanks to 15 characters. The 16th byte of the field is left out of the
  // comparison.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(names[1].name), 15), "WORKGROUP      ");

  EXPECT_EQ(Submit(NCBRESET, 5, nullptr, 0), NRC_GOODRET);
  // The buffer size that gave NRC_INCOMP for LANA 3 is enough here, since without names the fixed
  // part is the whole reply.
  EXPECT_EQ(Submit(NCBASTAT, 5, &status, sizeof status), NRC_GOODRET);  // no names: complete
  EXPECT_EQ(status.adapter_type, 0xFF);
  EXPECT_EQ(Submit(0x7F, 5, nullptr, 0), NRC_ILLCMD);
}

class NdisDevice : public NetworkSim {
 protected:
  void SetUp() override {
    Sim::NetworkAdapter a = Adapter("{6B29FC40-CA47-1067-B31D-00DD010662DA}", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});
    // Differs from the current address in its last three bytes, so a reply shows which of the two
    // was given.
    a.ndis.permanentAddress = {0x00, 0x1A, 0x2B, 0x00, 0x00, 0x01};
    network().adapters = {a};
  }
  // The const_cast is needed because DeviceIoControl takes its input as a non-const pointer.
  // Without an OVERLAPPED the call is synchronous, so returned is valid at once. Read GetLastError
  // before making any other call.
  bool Query(HANDLE device, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) {
    return ::DeviceIoControl(device, code, const_cast<void*>(in), inSize, out, outSize, returned, nullptr) != FALSE;
  }
};

TEST_F(NdisDevice, AnswersOnlyWellFormedStatisticsQueries) {
  // The path has the GUID in lower case while the adapter's name has it in upper case: the lookup
  // must ignore case. No access rights are requested, as a query needs none.
  Vurn::Platform::FileHandle device(
      ::CreateFileA("\\\\.\\{6b29fc40-ca47-1067-b31d-00dd010662da}", 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(device.Valid());
  unsigned char out[16] = {};
  DWORD returned = 0;
  DWORD oid = OID_802_3_PERMANENT_ADDRESS;

  ASSERT_TRUE(Query(device.Get(), IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 4, out, sizeof out, &returned));
  EXPECT_EQ(returned, 6u);
  EXPECT_EQ(std::memcmp(out, "\x00\x1A\x2B\x00\x00\x01", 6), 0);

  EXPECT_FALSE(Query(device.Get(), 0x00170006u, &oid, 4, out, sizeof out, &returned));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
  // The input must be exactly one 4-byte OID. Eight bytes are refused although the first DWORD is
  // valid.
  const DWORD longInput[2] = {OID_802_3_PERMANENT_ADDRESS, 0};
  EXPECT_FALSE(Query(device.Get(), IOCTL_NDIS_QUERY_GLOBAL_STATS, longInput, 8, out, sizeof out, &returned));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Five bytes cannot hold the six of the address, and the query fails rather than cutting it.
  EXPECT_FALSE(Query(device.Get(), IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 4, out, 5, &returned));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  DWORD unknown = 0x00020101u;
  EXPECT_FALSE(Query(device.Get(), IOCTL_NDIS_QUERY_GLOBAL_STATS, &unknown, 4, out, sizeof out, &returned));

  DWORD medium = OID_GEN_MEDIA_IN_USE;
  ASSERT_TRUE(Query(device.Get(), IOCTL_NDIS_QUERY_GLOBAL_STATS, &medium, 4, out, sizeof out, &returned));
  EXPECT_EQ(returned, 4u);
  // The OR is zero only if all four bytes are. The address query left 00 1A 2B 00 there, so a
  // reply that wrote nothing would be noticed.
  EXPECT_EQ(out[0] | out[1] | out[2] | out[3], 0);  // 802.3
}

TEST_F(NdisDevice, OtherMediaAndMissingDevices) {
  network().adapters[0].ndis.medium = Sim::kMediumNative802_11;
  {
    // The inner block closes this handle before the adapter is made unopenable. Opening still
    // works on the other medium; only the 802.3 address is refused.
    Vurn::Platform::FileHandle device(
        ::CreateFileA("\\\\.\\{6B29FC40-CA47-1067-B31D-00DD010662DA}", 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(device.Valid());
    unsigned char out[8];
    DWORD returned = 0, oid = OID_802_3_PERMANENT_ADDRESS;
    EXPECT_FALSE(Query(device.Get(), IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 4, out, sizeof out, &returned));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  }
  network().adapters[0].ndis.openable = false;
  EXPECT_EQ(::CreateFileA("\\\\.\\{6B29FC40-CA47-1067-B31D-00DD010662DA}", 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // openable is still false here, so the changed error shows that a missing device is reported
  // before a locked one.
  network().adapters[0].ndis.present = false;
  EXPECT_EQ(::CreateFileA("\\\\.\\{6B29FC40-CA47-1067-B31D-00DD010662DA}", 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(NetworkProfile, SectionReplacesTheListsItNames) {
  auto station = Sim::LoadStationProfile(nlohmann::json::parse(R"({"network": {
    "adapters": [{"name": "{X}", "description": "Wireless", "address": "00-21-6A-01-02-03", "type": 71,
                  "ipAddresses": [{"address": "10.1.1.5"}],
                  "ndis": {"medium": 16, "openable": false, "permanentAddress": "00:21:6A:FF:FF:FF"}}]}})"));
  // The default station has one adapter too, so a count of one means that the list was replaced,
  // not added to.
  ASSERT_EQ(station->network.adapters.size(), 1u);
  const Sim::NetworkAdapter& a = station->network.adapters[0];
  EXPECT_EQ(a.type, 71u);
  // This address was written with dashes and the permanent one with colons; both forms are read.
  EXPECT_EQ(a.address, (std::vector<std::uint8_t>{0x00, 0x21, 0x6A, 0x01, 0x02, 0x03}));
  // The profile gave no mask, so this is the one filled in.
  EXPECT_EQ(a.ipAddresses[0].mask, "255.255.255.0");
  EXPECT_EQ(a.ndis.medium, 16u);
  EXPECT_FALSE(a.ndis.openable);
  EXPECT_EQ(a.ndis.permanentAddress.size(), 6u);
  // The NetBIOS list was not named: the default one stays.
  EXPECT_EQ(station->network.netbios.size(), Sim::MakeDefaultStation()->network.netbios.size());
}

TEST(NetworkProfile, MalformedSectionsAreRefused) {
  // The texts include misspelt or unknown keys, an address ending in a single digit or in a colon,
  // one of nine bytes where eight is the most, and a NetBIOS address of five bytes instead of six.
  for (const char* text : {R"({"network": {"adapter": []}})",
                           R"({"network": {"adapters": [{"name": "{X}", "address": "00:1A:2B"}], "x": 1}})",
                           R"({"network": {"adapters": [{"name": "{X}", "address": "00:1A:2"}]}})",
                           R"({"network": {"adapters": [{"name": "{X}", "address": "00:1A:2B:3C:4D:5E:6F:70:81"}]}})",
                           R"({"network": {"adapters": [{"name": "{X}", "address": "00:1A:", "ipAddresses": []}]}})",
                           R"({"network": {"netbios": [{"lana": 0, "address": "00:1A:2B:3C:4D"}]}})",
                           R"({"network": {"netbios": [{"lana": 0, "address": "00:1A:2B:3C:4D:5E", "typo": 1}]}})"}) {
    SCOPED_TRACE(text);
    // The exceptions of nlohmann::json do not derive from std::runtime_error. One escaping from
    // the library, even for a syntax error in the text itself, would therefore fail the test.
    EXPECT_THROW(Sim::LoadStationProfile(nlohmann::json::parse(text)), std::runtime_error);
  }
}

TEST(NetworkProfile, DefaultStationHasOneWiredAdapterKnownToNetBios) {
  auto station = Sim::MakeDefaultStation();
  ASSERT_EQ(station->network.adapters.size(), 1u);
  EXPECT_EQ(station->network.adapters[0].type, 6u);
  ASSERT_EQ(station->network.netbios.size(), 1u);
  // A profile that replaces only one of the two lists can break this match; the default station
  // must keep it.
  EXPECT_EQ(station->network.netbios[0].address, station->network.adapters[0].address);
}

}  // namespace
