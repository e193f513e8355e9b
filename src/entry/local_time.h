// The two local-time texts of a report.
#pragma once

#include <ctime>
#include <string>

namespace Vurn::Entry {

// "2009-Mar-05 07:04:09", for the run options and the DNA. Throws
// std::runtime_error when the clock cannot be converted to local time.
std::string RunTimeText();
std::string RunTimeText(std::time_t time);

// "03/05/2009 07:04:09", for the host record; empty when the conversion fails.
std::string LocalTimeText();
std::string LocalTimeText(std::time_t time);

}  // namespace Vurn::Entry
