// Plain string reads and writes of registry values, through the 8-bit
// registry functions. Every key is closed on every path; failures are
// answers (the empty string, false).
#pragma once

#include <string>

#include "platform/win32.h"
#include "request/request_context.h"

namespace Vurn::Options {

// Which types of value a read takes as text.
enum class RegistryTextTypes {
  kAllButBinary,  // any type but REG_BINARY
  kStringsOnly,   // REG_SZ and REG_EXPAND_SZ (not expanded)
};

// The bytes of a value of an open key up to its first NUL byte or its end;
// empty when it is missing, empty, of a type not taken, or a read fails.
std::string QueryRegistryText(HKEY key, const std::string& valueName, RegistryTextTypes types);

// The value's bytes up to its first NUL byte or its end. Opens the key for
// querying values only. Empty when the key or value is missing, the value
// is empty or of type REG_BINARY, or a read fails. Within a call (call not
// null) each key is opened and each value read once.
std::string ReadRegistryString(HKEY root, const std::string& subKey, const std::string& valueName,
                               Request::Call* call = nullptr);

// Creates or opens the key (non-volatile) and sets the value as REG_SZ with
// the bytes of data, the byte count being its length. (Windows then stores
// the NUL that follows the text too.) True when the value was set.
bool WriteRegistryString(HKEY root, const std::string& subKey, const std::string& valueName,
                         const std::string& data, Request::Call* call = nullptr);

// "Software\ZiReveza\" followed by the option mode: where the registry
// cache of that mode lives under the current user.
std::string MakeCacheKeyPath(const std::string& optionMode);

}  // namespace Vurn::Options
