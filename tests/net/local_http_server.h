// A small HTTP server on 127.0.0.1 for the tests of WinINet and the date
// query, simulated (host) and real (Wine) alike: it answers each connection
// with the given bytes and records what it was sent. Every wait is bounded:
// it takes a few connections at most, reads a request for a few seconds at
// most, and stops by itself after a while even when nobody comes, so a test
// that goes wrong cannot hang.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/loopback_socket.h"

namespace HttpTest {

class LocalHttpServer {
 public:
  enum class Behaviour {
    Answer,   // send the response, then close
    Silent,   // read the request and never answer until the server stops
    Trickle,  // send the response one byte every 50 ms
  };
  explicit LocalHttpServer(std::string response, Behaviour behaviour = Behaviour::Answer);
  // The n-th connection gets responses[n]; there are no more connections.
  explicit LocalHttpServer(std::vector<std::string> responses);
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  unsigned port() const { return port_; }
  // The connections made to it so far. A connection the client has made may
  // still wait in the listener's queue for the server's thread (a client
  // that gave up on a silent server need not have been seen yet): it counts
  // once taken, so this waits a few seconds at most for the queue to empty.
  int Connections() const;
  std::vector<std::string> Requests() const;

 private:
  void Start();
  void Serve();
  void ServeOne(Net::Socket client, const std::string& response);

  std::vector<std::string> responses_;
  int maxConnections_;
  Behaviour behaviour_;
  Net::Socket listener_ = Net::kNoSocket;
  unsigned port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::atomic<bool> serving_{false};
  // Held while a connection is taken from the queue and counted.
  mutable std::mutex acceptMutex_;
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
  unsigned port_ = 0;
  Net::Socket socket_;
};

}  // namespace HttpTest
