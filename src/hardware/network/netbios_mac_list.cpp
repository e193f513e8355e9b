#include "hardware/network/netbios_mac_list.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "hardware/network/adapter_record.h"
#include "hardware/network/mac_address.h"
#include "hardware/network/mac_list_cache.h"
#include "platform/bind_function.h"
#include "request/call_libraries.h"

namespace QV::Hardware {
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
  if (netbios(&ncb) != NRC_GOODRET) lanas.length = 0;

  std::vector<std::string> addresses;
  ADAPTER_STATUS status{};
  for (int i = 0; i < lanas.length; ++i) {
    // A process resets a LANA before it may ask its status.
    ncb.ncb_command = NCBRESET;
    ncb.ncb_lana_num = lanas.lana[i];
    netbios(&ncb);

    std::memset(&ncb, 0, sizeof ncb);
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

  Platform::ModuleHandle holder;
  HMODULE library = Vurn::Request::LoadSystemLibraryForCall(call, "Netapi32.dll", holder);
  if (library == nullptr) return cache.Text();
  auto netbios = Platform::BindFunction<NetbiosFunction>(library, "Netbios");
  if (netbios == nullptr) return cache.Text();

  std::vector<std::string> addresses = AskAdapterStatus(netbios, filtered);
  std::sort(addresses.begin(), addresses.end(),
            [](const std::string& a, const std::string& b) { return MacTextGreater(a.c_str(), b.c_str()); });
  cache.Store(addresses);
  return cache.Text();
}

}  // namespace QV::Hardware
