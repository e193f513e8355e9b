// The station's current-address MAC list: addresses as "00:1A:2B:3C:4D:5E",
// concatenated without separator, greatest first.
#pragma once

#include <string>

namespace QV::Hardware {

// NetBIOS adapter status on Windows NT 4.0, the adapter-information service
// everywhere else. The plain form asks the running system's family code.
std::string GetMacListText(bool filtered);
std::string GetMacListText(bool filtered, int osFamily);

}  // namespace QV::Hardware
