// Devices and the services the hardware collectors ask, each against a second
// route: the volume serial, the first drive's serial, and the three MAC lists
// against the services and devices asked directly. Where the system offers
// no such device (Wine has no drives that answer IDENTIFY and no NDIS
// devices), the collectors must say nothing, and say it the same way.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "contract/contract_world.h"
#include "hardware/disks/disk_serial.h"
#include "hardware/disks/volume_serial.h"
#include "hardware/network/mac_lists.h"
#include "hardware/network/mac_address.h"
#include "platform/win32.h"
#include "system/os/os_family_code.h"

namespace {

using namespace Vurn::Hardware;

class ContractDevices : public Contract::Test {};

template <typename F>
F Bind(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

struct Adapter {
  std::string name;
  std::string mac;
  UINT type;
  bool excluded;
};

// GetAdaptersInfo, asked with a buffer grown until it fits.
std::vector<Adapter> AskAdaptersInfo() {
  std::vector<Adapter> adapters;
  HMODULE lib = ::LoadLibraryA("iphlpapi.dll");
  if (lib == nullptr) return adapters;
  auto getAdaptersInfo = Bind<DWORD(WINAPI*)(PIP_ADAPTER_INFO, PULONG)>(lib, "GetAdaptersInfo");
  ULONG size = 16 * sizeof(IP_ADAPTER_INFO);
  std::vector<unsigned char> buffer;
  DWORD result;
  do {
    buffer.assign(size, 0);
    result = getAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &size);
  } while (result == ERROR_BUFFER_OVERFLOW);
  if (result == NO_ERROR) {
    for (auto* p = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()); p != nullptr; p = p->Next) {
      adapters.push_back({p->AdapterName, MacToText(p->Address), p->Type, IsExcludedAddress(p->Address)});
    }
  }
  ::FreeLibrary(lib);
  return adapters;
}

std::string GreatestFirst(std::vector<std::string> macs, std::size_t most) {
  std::sort(macs.rbegin(), macs.rend());
  std::string text;
  for (std::size_t i = 0; i < macs.size() && i < most; ++i) text += macs[i];
  return text;
}

std::vector<std::string> Split17(const std::string& text) {
  std::vector<std::string> parts;
  for (std::size_t i = 0; i + 17 <= text.size(); i += 17) parts.push_back(text.substr(i, 17));
  return parts;
}

TEST_F(ContractDevices, VolumeSerialIsTheSerialTheSystemReports) {
  DWORD serial = 0;
  ASSERT_TRUE(::GetVolumeInformationA("C:\\", nullptr, 0, &serial, nullptr, nullptr, nullptr, 0));
  // Decimal digits only: no sign, no grouping, no leading zero.
  EXPECT_EQ(GetVolumeSerialNumber(), std::to_string(static_cast<unsigned long>(serial)));
}

// Whether or not the drive answers here, the reading releases its handles
// and what it reports passes the serial rule.
TEST_F(ContractDevices, DiskSerialReleasesItsHandlesAndKeepsTheSerialRule) {
  const int before = world().HandlesOfThisProcess();
  Vurn::Hardware::DiskIdentity identity;
  std::memset(&identity, 0, sizeof identity);
  const bool read = Vurn::Hardware::ReadDiskIdentity(identity);
  const std::string serial = Vurn::Hardware::GetDiskSerialNumber();
  EXPECT_EQ(world().HandlesOfThisProcess(), before);
  EXPECT_EQ(read, !serial.empty());
  EXPECT_EQ(serial, std::string(identity.serial));
  if (read) {
    auto alnum = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    EXPECT_TRUE(alnum(serial[0]) || (serial.size() == 20 && alnum(serial[19]))) << serial;
    EXPECT_NE(identity.model[0], '\0');
  }
  // The first drive as the system opens it for us: when it cannot be opened
  // for reading and writing, no method can have read it.
  HANDLE drive = CreateFileA("\\\\.\\PhysicalDrive0", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE port = CreateFileA("\\\\.\\Scsi0:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (drive == INVALID_HANDLE_VALUE && port == INVALID_HANDLE_VALUE) {
    EXPECT_FALSE(read);
  }
  if (drive != INVALID_HANDLE_VALUE) CloseHandle(drive);
  if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
}

TEST_F(ContractDevices, AdapterListMatchesTheServiceAskedDirectly) {
  std::vector<std::string> expected;
  for (const Adapter& a : AskAdaptersInfo()) {
    if (a.type == MIB_IF_TYPE_ETHERNET && !a.excluded) expected.push_back(a.mac);
  }
  const std::string list = GetAdapterMacList();
  EXPECT_EQ(list, GreatestFirst(expected, 23));
  ASSERT_NE(Vurn::System::GetOsFamilyCode(), Vurn::System::OsFamily::WindowsNt4);
  EXPECT_EQ(GetMacListText(true), list);
  EXPECT_EQ(GetMacListText(false), list);
}

TEST_F(ContractDevices, NetBiosListMatchesTheServiceAskedDirectly) {
  HMODULE lib = ::LoadLibraryA("netapi32.dll");
  ASSERT_NE(lib, nullptr);
  auto netbios = Bind<UCHAR(APIENTRY*)(PNCB)>(lib, "Netbios");
  ASSERT_NE(netbios, nullptr);
  NCB ncb{};
  LANA_ENUM lanas{};
  ncb.ncb_command = NCBENUM;
  ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&lanas);
  ncb.ncb_length = sizeof lanas;
  std::vector<std::string> filtered, all;
  if (netbios(&ncb) == NRC_GOODRET) {
    for (int i = 0; i < lanas.length; ++i) {
      ncb = NCB{};
      ncb.ncb_command = NCBRESET;
      ncb.ncb_lana_num = lanas.lana[i];
      netbios(&ncb);
      // Room for the name table too, so the reply is complete.
      std::vector<unsigned char> reply(sizeof(ADAPTER_STATUS) + 64 * sizeof(NAME_BUFFER));
      ncb = NCB{};
      ncb.ncb_command = NCBASTAT;
      ncb.ncb_lana_num = lanas.lana[i];
      std::memset(ncb.ncb_callname, ' ', NCBNAMSZ);
      ncb.ncb_callname[0] = '*';
      ncb.ncb_buffer = reply.data();
      ncb.ncb_length = static_cast<WORD>(reply.size());
      if (netbios(&ncb) != NRC_GOODRET) continue;
      auto* status = reinterpret_cast<ADAPTER_STATUS*>(reply.data());
      if (status->adapter_type != 0xFE) continue;
      all.push_back(MacToText(status->adapter_address));
      if (!IsExcludedAddress(status->adapter_address)) filtered.push_back(all.back());
    }
  }
  ::FreeLibrary(lib);
  EXPECT_EQ(GetNetBiosMacList(true), GreatestFirst(filtered, 11));
  ResetMacListCaches();
  EXPECT_EQ(GetNetBiosMacList(false), GreatestFirst(all, 11));
}

// Each burned-in address comes from the adapter's device; where the system
// offers no such device (Wine), the list is empty.
TEST_F(ContractDevices, PermanentListMatchesTheDevicesAskedDirectly) {
  std::vector<Adapter> adapters = AskAdaptersInfo();
  std::vector<std::string> current;
  for (const Adapter& a : adapters) {
    if (a.type == MIB_IF_TYPE_ETHERNET) current.push_back(a.mac);
  }
  std::sort(current.rbegin(), current.rend());
  std::string expected;
  for (const std::string& mac : current) {
    const Adapter& a = *std::find_if(adapters.begin(), adapters.end(), [&](const Adapter& x) { return x.mac == mac; });
    HANDLE device = ::CreateFileA(("\\\\.\\" + a.name).c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE) continue;
    DWORD oid = OID_GEN_MEDIA_IN_USE, medium = 0xFFFFFFFFu, returned = 0;
    unsigned char address[6] = {};
    bool ok = ::DeviceIoControl(device, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 4, &medium, 4, &returned, nullptr) &&
              medium == 0;
    oid = OID_802_3_PERMANENT_ADDRESS;
    ok = ok && ::DeviceIoControl(device, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 4, address, 6, &returned, nullptr) &&
         returned == 6;
    ::CloseHandle(device);
    if (ok && !IsExcludedAddress(address)) expected += MacToText(address);
  }
  EXPECT_EQ(GetPermanentMacListText(true), expected);
}

TEST_F(ContractDevices, ListsAreWholeAddresses) {
  for (const std::string& list : {GetAdapterMacList(), GetNetBiosMacList(false), GetPermanentMacListText(false)}) {
    SCOPED_TRACE(list);
    EXPECT_EQ(list.size() % 17, 0u);
    for (const std::string& mac : Split17(list)) {
      unsigned v[6];
      char tail;
      EXPECT_EQ(std::sscanf(mac.c_str(), "%2X:%2X:%2X:%2X:%2X:%2X%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &tail), 6);
    }
  }
}

}  // namespace
