// The server settings this program was built with, for vurn open without
// --settings and for the tests that open the reports the library makes.
#pragma once

#include "vurn_report_opener.h"

namespace Vurn::Server {

ServerSettings BuiltInSettings();

}  // namespace Vurn::Server
