// The station's MAC address lists: addresses as "00:1A:2B:3C:4D:5E",
// concatenated without separator, greatest first.
#pragma once

#include <string>

namespace QV::Hardware {

// The current-address list: NetBIOS adapter status on Windows NT 4.0, the
// adapter-information service everywhere else. The plain form asks the
// running system's family code.
std::string GetMacListText(bool filtered);
std::string GetMacListText(bool filtered, int osFamily);

// Current addresses from the adapter-information service, always filtered;
// the first non-empty answer is kept for the process.
std::string GetAdapterMacList();

// Current addresses from NetBIOS adapter status, one per LANA number; the
// first non-empty answer is kept for the process, whatever `filtered` was.
std::string GetNetBiosMacList(bool filtered);

// The adapters' burned-in addresses, in the order of their current
// addresses; asked afresh on every call.
std::string GetPermanentMacListText(bool filtered);

// Forgets both kept lists (tests that change the station).
void ResetMacListCaches();

}  // namespace QV::Hardware
