// The library's only network operation: the current date of a web server.
#pragma once

#include <string>

namespace Vurn::Persist {

// Asks the host and port of `url` for "/" over HTTP and returns the value of
// the response's Date header ("Tue, 15 Nov 1994 08:12:31 GMT"), whatever the
// status; the empty text on any failure.
std::string GetServerDate(const std::string& url);

}  // namespace Vurn::Persist
