/*
 * Serves one fixed response to clients on a loopback port and records what they sent. The
 * constructor binds and listens, then a thread runs Serve, which handles connections one at a time
 * through ServeOne until the destructor sets stop_, the lifetime ends or the connection limit is
 * reached. Reads and accepts wait through Readable in short slices so that stop_ is noticed, and
 * mutex_ guards the recorded requests. winsock2.h comes first because windows.h could otherwise
 * bring in the older, conflicting Winsock header.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "win/local_http_server.h"

#include <chrono>
#include <stdexcept>

namespace HttpTest {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMaxConnections = 8;
constexpr auto kLifetime = std::chrono::seconds(30);
constexpr auto kRequestTime = std::chrono::seconds(5);
// Tested before each read of up to 4096 bytes, so a request can reach 65535 + 4096 = 69631 bytes.
constexpr std::size_t kMaxRequestBytes = 64 * 1024;
constexpr long kSliceMicroseconds = 20 * 1000;

// Winsock is started once for the life of the test program.
void StartWinsock() {
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw std::runtime_error("test server: no Winsock");
}

SOCKET BoundLoopbackSocket(unsigned* port) {
  StartWinsock();
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) throw std::runtime_error("test server: no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  int size = sizeof address;
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::closesocket(s);
    throw std::runtime_error("test server: cannot bind 127.0.0.1");
  }
  *port = ntohs(address.sin_port);
  return s;
}

bool Readable(SOCKET s) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval wait{0, kSliceMicroseconds};
  return ::select(0, &set, nullptr, nullptr, &wait) > 0;
}

}  // namespace

LocalHttpServer::LocalHttpServer(std::string response) : response_(std::move(response)) {
  const SOCKET s = BoundLoopbackSocket(&port_);
  if (::listen(s, 4) != 0) {
    ::closesocket(s);
    throw std::runtime_error("test server: cannot listen");
  }
  listener_ = s;
  // Started last, because Serve reads listener_.
  thread_ = std::thread([this] { Serve(); });
}

LocalHttpServer::~LocalHttpServer() {
  stop_ = true;
  // The thread uses the listener until it ends, so the socket is closed only after the join.
  thread_.join();
  ::closesocket(static_cast<SOCKET>(listener_));
}

std::vector<std::string> LocalHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void LocalHttpServer::Serve() {
  const SOCKET listener = static_cast<SOCKET>(listener_);
  const Clock::time_point end = Clock::now() + kLifetime;
  while (!stop_ && Clock::now() < end && connections_ < kMaxConnections) {
    if (!Readable(listener)) continue;
    const SOCKET client = ::accept(listener, nullptr, nullptr);
    if (client == INVALID_SOCKET) continue;
    ++connections_;
    ServeOne(client);
    ::closesocket(client);
  }
}

void LocalHttpServer::ServeOne(std::uintptr_t clientValue) {
  const SOCKET client = static_cast<SOCKET>(clientValue);
  std::string request;
  const Clock::time_point readEnd = Clock::now() + kRequestTime;
  char chunk[4096];
  while (!stop_ && Clock::now() < readEnd && request.find("\r\n\r\n") == std::string::npos &&
         request.size() < kMaxRequestBytes) {
    if (!Readable(client)) continue;
    const int n = ::recv(client, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    request.append(chunk, static_cast<std::size_t>(n));
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded before the reply goes out, so a client that has its answer finds its request in
    // Requests. An incomplete or empty request is recorded too.
    requests_.push_back(request);
  }
  std::size_t sent = 0;
  while (sent < response_.size()) {
    const int n = ::send(client, response_.data() + sent, static_cast<int>(response_.size() - sent), 0);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
  // Let the client read everything before the connection goes.
  ::shutdown(client, SD_SEND);
  // Closing with unread bytes could reset the connection and cost the client the end of the
  // response, so what still arrives is read and dropped for up to a second.
  const Clock::time_point drainEnd = Clock::now() + std::chrono::seconds(1);
  while (!stop_ && Clock::now() < drainEnd) {
    if (Readable(client) && ::recv(client, chunk, sizeof chunk, 0) <= 0) break;
  }
}

// Bound but never listening: connections are refused, and holding the socket keeps the port from
// going to another program.
RefusingPort::RefusingPort() : socket_(BoundLoopbackSocket(&port_)) {}

RefusingPort::~RefusingPort() { ::closesocket(static_cast<SOCKET>(socket_)); }

}  // namespace HttpTest
