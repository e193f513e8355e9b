#include "hardware/network/mac_list_text.h"

#include "hardware/network/adapter_mac_list.h"
#include "hardware/network/netbios_mac_list.h"
#include "system/os/os_family_code.h"

namespace QV::Hardware {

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

}  // namespace QV::Hardware
