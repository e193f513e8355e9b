/*
 * Produces the station's current and burned-in MAC lists. The current list is chosen by system
 * family and served from a mutex-guarded process cache: a miss asks the adapters or the LANAs,
 * stores the text and answers from the cache, so the first non-empty answer stands until a reset.
 * The burned-in list passes the caches by and queries the adapters anew. A failed source gives an
 * empty text, not an error.
 */
#include "hardware/network/mac_lists.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "hardware/network/adapters.h"
#include "hardware/network/mac_address.h"
#include "platform/bind_function.h"
#include "platform/process_caches.h"
#include "request/call_libraries.h"
#include "system/os/os_family_code.h"

namespace Vurn::Hardware {

AdapterListCache& TheAdapterListCache() {
  static AdapterListCache cache;
  return cache;
}

NetBiosListCache& TheNetBiosListCache() {
  static NetBiosListCache cache;
  return cache;
}

void ResetMacListCaches() {
  {
    // The inner block releases this mutex before the second one is taken, so the reset never holds
    // both.
    std::lock_guard<std::mutex> lock(TheAdapterListCache().Mutex());
    TheAdapterListCache().Clear();
  }
  std::lock_guard<std::mutex> lock(TheNetBiosListCache().Mutex());
  TheNetBiosListCache().Clear();
}

namespace {
const Vurn::Platform::ProcessCacheRegistration kResetRegistration(&ResetMacListCaches);
}  // namespace

std::string GetAdapterMacList(Vurn::Request::Call* call) {
  AdapterListCache& cache = TheAdapterListCache();
  std::lock_guard<std::mutex> lock(cache.Mutex());
  if (cache.Filled()) return cache.Text();

  CAdaptersInfo info(AdapterChoice::kIdentifying, call);
  std::vector<std::string> addresses;
  // A null list leaves addresses empty, so nothing is kept and the next call asks again.
  if (const std::vector<AdapterRecord>* records = info.Adapters()) {
    for (const AdapterRecord& record : *records) addresses.emplace_back(record.macText);
  }
  // The order is the one Adapters() gave; nothing is sorted here. A 24th address of 17 characters
  // would end at 408, past the limit of 404.
  cache.Store(addresses);
  return cache.Text();
}

namespace {

typedef UCHAR(APIENTRY* NetbiosFunction)(PNCB);

constexpr UCHAR kEthernetAdapter = 0xFE;
// The local adapter: an asterisk padded with blanks to a whole name.
constexpr char kLocalAdapterName[NCBNAMSZ + 1] = "*               ";

std::vector<std::string> AskAdapterStatus(NetbiosFunction netbios, bool filtered) {
  NCB ncb{};
  LANA_ENUM lanas{};
  ncb.ncb_command = NCBENUM;
  ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&lanas);
  ncb.ncb_length = sizeof lanas;
  // A failed enumeration counts as no LANAs, so the loop is skipped and the list stays empty.
  if (netbios(&ncb) != NRC_GOODRET) lanas.length = 0;

  std::vector<std::string> addresses;
  ADAPTER_STATUS status{};
  for (int i = 0; i < lanas.length; ++i) {
    // A process resets a LANA before it may ask its status.
    ncb.ncb_command = NCBRESET;
    ncb.ncb_lana_num = lanas.lana[i];
    netbios(&ncb);

    std::memset(&ncb, 0, sizeof ncb);
    // The status call's return code is not looked at, so the record must start blank: if the call
    // fills nothing, the type stays 0 and fails the Ethernet test, where old contents would list
    // the previous LANA's address again.
    std::memset(&status, 0, sizeof status);
    ncb.ncb_command = NCBASTAT;
    ncb.ncb_lana_num = lanas.lana[i];
    std::memcpy(ncb.ncb_callname, kLocalAdapterName, NCBNAMSZ);
    ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&status);
    ncb.ncb_length = sizeof status;
    // The record holds only the fixed part of the status, so NRC_INCOMP is
    // the usual answer; the fixed part is filled all the same.
    netbios(&ncb);

    if (status.adapter_type != kEthernetAdapter) continue;
    if (filtered && IsExcludedAddress(status.adapter_address)) continue;
    addresses.push_back(MacToText(status.adapter_address));
  }
  return addresses;
}

}  // namespace

std::string GetNetBiosMacList(bool filtered, Vurn::Request::Call* call) {
  NetBiosListCache& cache = TheNetBiosListCache();
  std::lock_guard<std::mutex> lock(cache.Mutex());
  if (cache.Filled()) return cache.Text();

  // Lives until the function returns, past the last call through the netbios pointer.
  Platform::ModuleHandle holder;
  HMODULE library = Vurn::Request::LoadSystemLibraryForCall(call, "Netapi32.dll", holder);
  if (library == nullptr) return cache.Text();
  auto netbios = Platform::BindFunction<NetbiosFunction>(library, "Netbios");
  if (netbios == nullptr) return cache.Text();

  std::vector<std::string> addresses = AskAdapterStatus(netbios, filtered);
  // Sorting has to precede Store, which stops at the first address that does not fit: 11 addresses
  // take 187 of 199 characters, the 12th needs 17 and finds 12. What is dropped is thus the end of
  // the order, not a chance pick.
  std::sort(addresses.begin(), addresses.end(),
            [](const std::string& a, const std::string& b) { return MacTextGreater(a.c_str(), b.c_str()); });
  cache.Store(addresses);
  return cache.Text();
}

std::string GetMacListText(bool filtered, int osFamily, Vurn::Request::Call* call) {
  // Windows NT 4.0 gained the adapter-information service only late (Service
  // Pack 4); NetBIOS adapter status answers on every NT 4.0 system. Both
  // lists are kept for the process where they are read.
  if (osFamily == System::OsFamily::WindowsNt4) return GetNetBiosMacList(filtered, call);
  return GetAdapterMacList(call);
}

std::string GetMacListText(bool filtered, Vurn::Request::Call* call) {
  return GetMacListText(filtered, System::GetOsFamilyCode(call), call);
}

namespace {

std::string ReadPermanentMacListText(bool filtered, Vurn::Request::Call* call) {
  CAdaptersInfo info(AdapterChoice::kEvery, call);
  const std::vector<AdapterRecord>* records = info.Adapters();
  if (records == nullptr) return std::string();
  CPhysicalMacAddress physical;
  std::string text;
  for (const AdapterRecord& record : *records) {
    unsigned char address[20] = {};
    if (!physical.GetPermanentAddress(record.name, address, sizeof address)) continue;
    // The filter judges the burned-in address here, which can differ from the adapter's current
    // one.
    if (filtered && IsExcludedAddress(address)) continue;
    text += MacToText(address);
  }
  return text;
}

}  // namespace

std::string GetPermanentMacListText(bool filtered, Vurn::Request::Call* call) {
  return ReadPermanentMacListText(filtered, call);
}

}  // namespace Vurn::Hardware
