// The one pipeline behind the three exported operations.
#pragma once

#include <string>

namespace Vurn::Entry {

// first: the caller's first argument; joined: all arguments concatenated.
std::string BuildStationReport(const std::string& first, std::string joined);

// The request fields of the caller's arguments; empty when joined is empty.
std::string BuildRequestFields(const std::string& first, const std::string& joined);

}  // namespace Vurn::Entry
