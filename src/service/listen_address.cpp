/*
 * Splits the text into host and port, checks the port, then lets inet_pton judge the host, so no
 * name is ever looked up. Each refusal sets *error and returns nothing.
 */
#include "service/listen_address.h"

#include <arpa/inet.h>

#include <cstring>

namespace Vurn::Service {

std::optional<ListenAddress> ParseListenAddress(std::string_view text, std::string* error) {
  std::string host;
  std::string_view portText;
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      *error = "--listen wants [ADDRESS]:PORT for IPv6";
      return std::nullopt;
    }
    host = std::string(text.substr(1, close - 1));
    portText = text.substr(close + 2);
  } else {
    const auto colon = text.rfind(':');
    // A second colon means an IPv6 address without brackets: in "::1:8080" nothing tells where the
    // port starts.
    if (colon == std::string_view::npos || text.find(':') != colon) {
      *error = "--listen wants ADDRESS:PORT";
      return std::nullopt;
    }
    host = std::string(text.substr(0, colon));
    portText = text.substr(colon + 1);
  }
  if (host == "localhost") host = "127.0.0.1";
  // Five digits at most keep std::stoi within int; "99999" passes here and is refused by the range
  // check below. Signs and blanks are refused too.
  if (portText.empty() || portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string_view::npos) {
    *error = "--listen: the port is not a number from 0 to 65535";
    return std::nullopt;
  }
  const int port = std::stoi(std::string(portText));
  if (port > 65535) {
    *error = "--listen: the port is not a number from 0 to 65535";
    return std::nullopt;
  }
  ListenAddress out;
  out.host = host;
  out.port = port;
  unsigned char v4[4];
  unsigned char v6[16];
  if (inet_pton(AF_INET, host.c_str(), v4) == 1) {
    out.loopback = v4[0] == 127;
  } else if (inet_pton(AF_INET6, host.c_str(), v6) == 1) {
    static const unsigned char kLoopback6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    out.loopback = std::memcmp(v6, kLoopback6, 16) == 0;
  } else {
    *error = "--listen: the address is not a numeric IPv4 or IPv6 address";
    return std::nullopt;
  }
  return out;
}

}  // namespace Vurn::Service
