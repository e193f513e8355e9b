// Bytes from outside (a report's key, a setting's name, an argument) in a
// diagnostic: printable ASCII as it stands, every other byte as \xNN, so
// that no control sequence, line end or code-page byte reaches a terminal
// or a log. The backslash itself is quoted too, so that the text reads back
// one way only.
#pragma once

#include <string>
#include <string_view>

namespace Vurn::Server {

inline std::string QuotedText(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(ch);
    } else {
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

}  // namespace Vurn::Server
