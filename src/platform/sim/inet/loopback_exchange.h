// The exchange under the simulated WinINet: real HTTP over a loopback
// socket.
#pragma once

#include <string>

#include "platform/sim/inet/sim_inet.h"

namespace Vurn::Platform::Sim {

// Connects to host:port on the loopback interface, sends the request bytes
// and reads the response up to the end of its head. Returns 0 and the head
// (status line and header lines, without the blank line), or the WinINet
// error code. A response that does not start with "HTTP/" has no head: the
// text is then empty and the call still succeeds, as WinINet takes it for an
// HTTP/0.9 answer.
DWORD ExchangeOverLoopback(const std::string& host, INTERNET_PORT port, const std::string& request,
                           const InetTimeouts& timeouts, std::string* head);

}  // namespace Vurn::Platform::Sim
