// The host record of field "60": the machine and process at the moment of the
// report, sealed under the host key.
#pragma once

#include <cstdint>
#include <string>

namespace Vurn {

std::string BuildHostRecord(const std::string& hostText, std::int64_t number, const std::string& urlText);

}  // namespace Vurn
