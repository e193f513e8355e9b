// Texts of an executable's version resource.
#pragma once

#include <string>

#include "request/request_context.h"

namespace Vurn::System {

// The value `name` ("ProductVersion", at most 24 characters) of the version
// resource of file, from the first translation the resource lists whose
// value is not empty; empty when file or name is null, nothing exists at
// file, version.dll or one of its functions is missing, the file has no
// version resource, or no translation holds a value. Read once per call
// (call not null).
std::string GetFileVersionString(const char* file, const char* name, Vurn::Request::Call* call = nullptr);

}  // namespace Vurn::System
