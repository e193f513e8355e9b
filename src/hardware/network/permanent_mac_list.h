// The adapters' burned-in MAC addresses, in the form of mac_list_text.h.
#pragma once

#include <string>

namespace QV::Hardware {

// In the order of the adapters' current addresses; asked afresh on every
// call.
std::string GetPermanentMacListText(bool filtered);

}  // namespace QV::Hardware
