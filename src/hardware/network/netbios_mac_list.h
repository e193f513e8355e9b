// The current-address MAC list of NetBIOS adapter status, in the form of
// mac_list_text.h.
#pragma once

#include <string>

#include "request/request_context.h"

namespace QV::Hardware {

// One address per LANA number; the first non-empty answer is kept for the
// process, whatever `filtered` was.
std::string GetNetBiosMacList(bool filtered, Vurn::Request::Call* call = nullptr);

}  // namespace QV::Hardware
