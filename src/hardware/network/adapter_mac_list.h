// The current-address MAC list of the adapter-information service, in the
// form of mac_list_text.h.
#pragma once

#include <string>

namespace QV::Hardware {

// Always filtered; the first non-empty answer is kept for the process.
std::string GetAdapterMacList();

}  // namespace QV::Hardware
