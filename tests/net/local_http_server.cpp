/*
 * Answers loopback connections one at a time on a background thread that Start() launches once the
 * listener is ready. Serve() takes and counts a connection, then ServeOne() reads the request up
 * to its blank line, records it and replies as the behaviour says. The test's thread shares the
 * counters and the recorded requests with it through atomics and two mutexes, and stop_ ends the
 * loops early.
 */
#include "net/local_http_server.h"

#include <chrono>
#include <stdexcept>

namespace HttpTest {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMaxConnections = 8;
// Wine's first WinINet call in a process can take a few seconds.
constexpr auto kLifetime = std::chrono::seconds(30);
constexpr auto kRequestTime = std::chrono::seconds(5);
constexpr std::size_t kMaxRequestBytes = 64 * 1024;
constexpr int kSliceMs = 20;

}  // namespace

LocalHttpServer::LocalHttpServer(std::string response, Behaviour behaviour)
    : responses_{std::move(response)}, maxConnections_(kMaxConnections), behaviour_(behaviour) {
  Start();
}

// responses_ is declared before maxConnections_, so size() here sees the filled member. Three
// responses give three connections; an empty list gives none, and back() is never reached.
LocalHttpServer::LocalHttpServer(std::vector<std::string> responses)
    : responses_(std::move(responses)), maxConnections_(static_cast<int>(responses_.size())),
      behaviour_(Behaviour::Answer) {
  Start();
}

void LocalHttpServer::Start() {
  listener_ = Net::BoundLoopbackSocket(&port_);
  if (!Net::Listen(listener_, 4)) {
    // The destructor does not run when a constructor throws, so the listener is closed here.
    Net::Close(listener_);
    throw std::runtime_error("test server: cannot listen");
  }
  // Set before the thread exists: otherwise an early Connections() could take the server for
  // finished, or a late store could hide its end.
  serving_ = true;
  thread_ = std::thread([this] {
    Serve();
    serving_ = false;
  });
}

LocalHttpServer::~LocalHttpServer() {
  stop_ = true;
  // The thread uses listener_ until it ends, so the join comes before the close.
  thread_.join();
  Net::Close(listener_);
}

int LocalHttpServer::Connections() const {
  const Clock::time_point end = Clock::now() + kRequestTime;
  for (;;) {
    {
      // Under this lock a connection is either still queued or already counted, never in between.
      std::lock_guard<std::mutex> lock(acceptMutex_);
      if (!serving_ || !Net::Readable(listener_, 0) || Clock::now() >= end) return connections_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));
  }
}

std::vector<std::string> LocalHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void LocalHttpServer::Serve() {
  const Clock::time_point end = Clock::now() + kLifetime;
  while (!stop_ && Clock::now() < end && connections_ < maxConnections_) {
    if (!Net::Readable(listener_, kSliceMs)) continue;
    Net::Socket client = Net::kNoSocket;
    std::size_t n = 0;
    {
      std::lock_guard<std::mutex> lock(acceptMutex_);
      client = Net::Accept(listener_);
      if (client == Net::kNoSocket) continue;
      n = static_cast<std::size_t>(connections_++);
    }
    ServeOne(client, n < responses_.size() ? responses_[n] : responses_.back());
    Net::Close(client);
  }
}

void LocalHttpServer::ServeOne(Net::Socket client, const std::string& response) {
  std::string request;
  const Clock::time_point readEnd = Clock::now() + kRequestTime;
  char chunk[4096];
  while (!stop_ && Clock::now() < readEnd && request.find("\r\n\r\n") == std::string::npos &&
         request.size() < kMaxRequestBytes) {
    if (!Net::Readable(client, kSliceMs)) continue;
    const long n = Net::Receive(client, chunk, sizeof chunk);
    if (n <= 0) break;
    request.append(chunk, static_cast<std::size_t>(n));
  }
  {
    // Recorded before any reply, so a client holding its answer finds its request here. A request
    // cut short is recorded as well.
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
  }
  if (behaviour_ == Behaviour::Silent) {
    while (!stop_ && Clock::now() < readEnd + kLifetime) {
      if (Net::Readable(client, kSliceMs) && Net::Receive(client, chunk, sizeof chunk) <= 0) break;
    }
    return;
  }
  if (behaviour_ == Behaviour::Trickle) {
    for (std::size_t i = 0; i < response.size() && !stop_; ++i) {
      if (Net::Send(client, response.data() + i, 1) != 1) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return;
  }
  std::size_t sent = 0;
  while (sent < response.size()) {
    const long n = Net::Send(client, response.data() + sent, response.size() - sent);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
  // Let the client read everything before the connection goes.
  Net::ShutdownSend(client);
  // Closing with unread input can reset the connection and lose response bytes still on their way,
  // so input is drained until the client closes, for a second at most.
  const Clock::time_point drainEnd = Clock::now() + std::chrono::seconds(1);
  while (!stop_ && Clock::now() < drainEnd) {
    if (Net::Readable(client, kSliceMs) && Net::Receive(client, chunk, sizeof chunk) <= 0) break;
  }
}

// port_ is declared before socket_, so its initial 0 is set first and the bound port then stays.
RefusingPort::RefusingPort() : socket_(Net::BoundLoopbackSocket(&port_)) {}

RefusingPort::~RefusingPort() { Net::Close(socket_); }

}  // namespace HttpTest
