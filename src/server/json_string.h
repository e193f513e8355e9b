// Bytes as a JSON string, for every JSON this program writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "server/code_pages.h"

namespace Vurn::Server {

// The table of a code page the opener can show, or null.
const CodePageTable* FindCodePageTable(int codePage);

// Appends a code point (below 0x10000) as UTF-8.
void AppendUtf8(std::uint32_t codePoint, std::string* out);

// Appends bytes as a JSON string: '"' and '\' escaped, control bytes as
// \u00XX, printable ASCII as it stands. Bytes above 0x7F are decoded through
// highBytes, a station's code page, into UTF-8; without one each becomes '?',
// for texts that ought to be ASCII (messages), where a stray byte is shown,
// not passed on.
void AppendJsonString(std::string_view bytes, const CodePageTable* highBytes, std::string* out);

}  // namespace Vurn::Server
