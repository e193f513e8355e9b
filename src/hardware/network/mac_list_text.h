// The station's current-address MAC list: addresses as "00:1A:2B:3C:4D:5E",
// concatenated without separator, greatest first.
#pragma once

#include <string>

#include "request/request_context.h"

namespace QV::Hardware {

// NetBIOS adapter status on Windows NT 4.0, the adapter-information service
// everywhere else. The plain form asks the running system's family code.
// Within a call (call not null) the libraries are loaded once.
std::string GetMacListText(bool filtered, Vurn::Request::Call* call = nullptr);
std::string GetMacListText(bool filtered, int osFamily, Vurn::Request::Call* call = nullptr);

}  // namespace QV::Hardware
