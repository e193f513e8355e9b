// The current-address MAC list of the adapter-information service, in the
// form of mac_list_text.h.
#pragma once

#include <string>

#include "request/request_context.h"

namespace QV::Hardware {

// Always filtered; the first non-empty answer is kept for the process.
std::string GetAdapterMacList(Vurn::Request::Call* call = nullptr);

}  // namespace QV::Hardware
