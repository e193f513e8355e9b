// Where the service listens: "HOST:PORT", loopback unless told otherwise.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Vurn::Service {

struct ListenAddress {
  std::string host;  // a numeric address ("127.0.0.1", "::1")
  int port = 0;      // 0: any free port
  bool loopback = false;
};

// Parses "127.0.0.1:8080", "[::1]:8080" or "localhost:8080" (taken as
// 127.0.0.1). Host names other than localhost are refused: the address
// bound is the one the operator wrote.
std::optional<ListenAddress> ParseListenAddress(std::string_view text, std::string* error);

}  // namespace Vurn::Service
