// A small HTTP server on 127.0.0.1 (Winsock) for the date-query tests under
// Wine: it answers each connection with the given bytes and records what it
// was sent. Every wait is bounded: it takes a few connections at most, reads
// a request for a few seconds at most, and stops by itself after a while
// even when nobody comes, so a test that goes wrong cannot hang.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace HttpTest {

class LocalHttpServer {
 public:
  explicit LocalHttpServer(std::string response);
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  unsigned port() const { return port_; }
  int Connections() const { return connections_; }
  std::vector<std::string> Requests() const;

 private:
  void Serve();
  void ServeOne(std::uintptr_t client);

  std::string response_;
  std::uintptr_t listener_;
  unsigned port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// A port on 127.0.0.1 that refuses connections: bound, never listening, for
// the life of this object.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  unsigned port() const { return port_; }

 private:
  std::uintptr_t socket_;
  unsigned port_ = 0;
};

}  // namespace HttpTest
