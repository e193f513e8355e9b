// The simulated WinINet: the objects behind its handles, the loopback
// exchange under them, and the time-outs that bound every wait.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/inet/api_inet.h"
#include "platform/sim/sim_object.h"

namespace Vurn::Platform::Sim {

// How long one request may wait: for the connection to be accepted, and for
// the whole response head to arrive (not per read, so a server that trickles
// bytes cannot hold the caller either). Process-wide; tests shorten them.
struct InetTimeouts {
  std::chrono::milliseconds connect{5000};
  std::chrono::milliseconds receive{5000};
};
InetTimeouts CurrentInetTimeouts();

class ScopedInetTimeouts {
 public:
  explicit ScopedInetTimeouts(InetTimeouts timeouts);
  ~ScopedInetTimeouts();
  ScopedInetTimeouts(const ScopedInetTimeouts&) = delete;
  ScopedInetTimeouts& operator=(const ScopedInetTimeouts&) = delete;

 private:
  InetTimeouts previous_;
};

// True when the station's Windows lacks wininet.dll or this function of it
// (station.libraries); the function then fails with ERROR_PROC_NOT_FOUND, as
// the Windows build's first-use binding does.
bool InetFunctionMissing(const char* function);

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

class InetSession : public SimObject {
 public:
  bool IsKernelHandle() const override { return false; }
  std::string agent;
};

class InetConnection : public SimObject {
 public:
  bool IsKernelHandle() const override { return false; }
  std::string host;
  INTERNET_PORT port = 0;
  std::string agent;
};

class InetRequest : public SimObject {
 public:
  bool IsKernelHandle() const override { return false; }
  std::string host;
  INTERNET_PORT port = 0;
  std::string agent;
  std::string verb;
  std::string object;
  std::string version;
  HeaderFields requestFields;  // Referer, Accept
  bool sent = false;
  HeaderFields responseFields;
};

}  // namespace Vurn::Platform::Sim
