// Lower case by the ASCII rule: only 'A'..'Z' change, whatever the locale, as
// the system compares paths and names here.
#pragma once

#include <string>

namespace Vurn::Codec {

inline char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string LowerAscii(std::string text) {
  for (char& c : text) c = LowerAscii(c);
  return text;
}

// In place, up to the NUL.
inline void LowerAsciiInPlace(char* text) {
  for (; *text != '\0'; ++text) *text = LowerAscii(*text);
}

}  // namespace Vurn::Codec
