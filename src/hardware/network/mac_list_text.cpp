#include "hardware/network/mac_list_text.h"

#include "hardware/network/adapter_mac_list.h"
#include "hardware/network/netbios_mac_list.h"
#include "request/request_context.h"
#include "system/os/os_family_code.h"

namespace QV::Hardware {

std::string GetMacListText(bool filtered, int osFamily) {
  static const Vurn::Request::Slot kList{"MAC list"};
  const std::string argument = std::to_string(osFamily) + (filtered ? "+" : "-");
  return Vurn::Request::Once(kList, argument, [&] {
    // Windows NT 4.0 gained the adapter-information service only late
    // (Service Pack 4); NetBIOS adapter status answers on every NT 4.0 system.
    if (osFamily == System::OsFamily::WindowsNt4) return GetNetBiosMacList(filtered);
    return GetAdapterMacList();
  });
}

std::string GetMacListText(bool filtered) { return GetMacListText(filtered, System::GetOsFamilyCode()); }

}  // namespace QV::Hardware
