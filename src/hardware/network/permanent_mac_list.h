// The adapters' burned-in MAC addresses, in the form of mac_list_text.h.
#pragma once

#include <string>

#include "request/request_context.h"

namespace QV::Hardware {

// In the order of the adapters' current addresses; asked afresh on every
// question (the library loaded once per call, call not null).
std::string GetPermanentMacListText(bool filtered, Vurn::Request::Call* call = nullptr);

}  // namespace QV::Hardware
