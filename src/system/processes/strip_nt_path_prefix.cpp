/*
 * Copies a path without its native prefix into a bounded buffer, which may be the source itself.
 */
#include "system/processes/strip_nt_path_prefix.h"

#include <cstring>

namespace Vurn::System {

void StripNtPathPrefix(const char* text, char* out, std::size_t size) {
  if (out == nullptr || size == 0) return;
  if (text == nullptr) {
    out[0] = '\0';
    return;
  }
  const char* from = std::strstr(text, "\\??\\") != nullptr ? text + 4 : text;
  std::size_t length = std::strlen(from);
  // One byte stays for the NUL: size 4 turns "abcdef" into "abc".
  if (length > size - 1) length = size - 1;
  // out may be text itself.
  std::memmove(out, from, length);
  out[length] = '\0';
}

}  // namespace Vurn::System
