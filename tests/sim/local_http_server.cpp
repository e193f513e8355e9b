/*
 * Serves canned HTTP responses on a loopback port: the constructors bind and listen, then start
 * one thread that takes connections one at a time, reads and records the request and replies as
 * the chosen behaviour says. Loops that wait for input check stop_ and a deadline between polls of
 * 20 ms, so the destructor can set the flag, join the thread and then close the listener. Recorded
 * requests are shared with the test's thread under a mutex. A second class holds a port that is
 * bound but not listening.
 */
#include "sim/local_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace HttpTest {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMaxConnections = 8;
constexpr auto kLifetime = std::chrono::seconds(20);
constexpr auto kRequestTime = std::chrono::seconds(3);
constexpr std::size_t kMaxRequestBytes = 64 * 1024;
constexpr int kSliceMs = 20;

int BoundLoopbackSocket(unsigned* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("test server: no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname then reads back. The caller owns
  // the returned socket.
  address.sin_port = 0;
  socklen_t size = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(fd);
    throw std::runtime_error("test server: cannot bind 127.0.0.1");
  }
  *port = ntohs(address.sin_port);
  return fd;
}

// A hangup or socket error also counts as readable; the recv that follows then reports it.
bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, kSliceMs) > 0;
}

}  // namespace

LocalHttpServer::LocalHttpServer(std::string response, Behaviour behaviour)
    : responses_{std::move(response)}, maxConnections_(kMaxConnections), behaviour_(behaviour) {
  Start();
}

// The limit is taken from the member because the parameter has been moved from, so responses_ must
// be declared before maxConnections_.
LocalHttpServer::LocalHttpServer(std::vector<std::string> responses)
    : responses_(std::move(responses)), maxConnections_(static_cast<int>(responses_.size())),
      behaviour_(Behaviour::Answer) {
  Start();
}

void LocalHttpServer::Start() {
  listener_ = BoundLoopbackSocket(&port_);
  // A throw here leaves the constructor and the destructor will not run, so the listener is closed
  // first.
  if (::listen(listener_, 4) != 0) {
    ::close(listener_);
    throw std::runtime_error("test server: cannot listen");
  }
  // Started last, as Serve needs the listener; clients that connect earlier wait in the listen
  // queue.
  thread_ = std::thread([this] { Serve(); });
}

LocalHttpServer::~LocalHttpServer() {
  stop_ = true;
  thread_.join();
  ::close(listener_);
}

std::vector<std::string> LocalHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void LocalHttpServer::Serve() {
  const Clock::time_point end = Clock::now() + kLifetime;
  while (!stop_ && Clock::now() < end && connections_ < maxConnections_) {
    if (!Readable(listener_)) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // Connection n gets response n, and any beyond the list get the last one again.
    const std::size_t n = static_cast<std::size_t>(connections_++);
    ServeOne(client, n < responses_.size() ? responses_[n] : responses_.back());
    ::close(client);
  }
}

void LocalHttpServer::ServeOne(int client, const std::string& response) {
  std::string request;
  const Clock::time_point readEnd = Clock::now() + kRequestTime;
  char chunk[4096];
  while (!stop_ && Clock::now() < readEnd && request.find("\r\n\r\n") == std::string::npos &&
         request.size() < kMaxRequestBytes) {
    if (!Readable(client)) continue;
    const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    request.append(chunk, static_cast<std::size_t>(n));
  }
  {
    // Recorded before any reply, so a client that has its answer finds its request here. One that
    // left without sending adds an empty text.
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
  }
  if (behaviour_ == Behaviour::Silent) {
    while (!stop_ && Clock::now() < readEnd + kLifetime) {
      if (Readable(client) && ::recv(client, chunk, sizeof chunk, 0) <= 0) break;
    }
    return;
  }
  if (behaviour_ == Behaviour::Trickle) {
    for (std::size_t i = 0; i < response.size() && !stop_; ++i) {
      // MSG_NOSIGNAL turns a departed client into an error return; otherwise SIGPIPE could end the
      // test process.
      if (::send(client, response.data() + i, 1, MSG_NOSIGNAL) != 1) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return;
  }
  std::size_t sent = 0;
  while (sent < response.size()) {
    const ssize_t n = ::send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
  // Let the client read everything before the connection goes.
  ::shutdown(client, SHUT_WR);
  // Closing a socket with unread input can reset the connection and lose the response, so input is
  // drained until the client closes or a second passes.
  const Clock::time_point drainEnd = Clock::now() + std::chrono::seconds(1);
  while (!stop_ && Clock::now() < drainEnd) {
    if (Readable(client) && ::recv(client, chunk, sizeof chunk, 0) <= 0) break;
  }
}

// Without listen() the system refuses connections, while the bind keeps others from taking the
// port.
RefusingPort::RefusingPort() { socket_ = BoundLoopbackSocket(&port_); }

RefusingPort::~RefusingPort() { ::close(socket_); }

}  // namespace HttpTest
