// One HTTP exchange of the simulated WinINet, over a real socket to the
// loopback interface: the only network a simulated station has.
#include "platform/sim/inet/loopback_exchange.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {
namespace {

using Clock = std::chrono::steady_clock;

// A head larger than this is not a head this station will take.
constexpr std::size_t kMaxHeadBytes = 256 * 1024;

// Owns one descriptor and closes it on whichever return path ExchangeOverLoopback takes. Copying
// is deleted because two owners would close the same number twice. The descriptor is negative when
// the socket could not be created; Connect checks for that.
class Socket {
 public:
  // Non-blocking, so that connect, send and recv return at once and the waiting happens in
  // WaitFor, where a deadline bounds it.
  Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

bool ResolveLoopback(const std::string& host, in_addr* address) {
  if (Lower(host) == "localhost") {
    address->s_addr = htonl(INADDR_LOOPBACK);
    return true;
  }
  if (::inet_pton(AF_INET, host.c_str(), address) != 1) return false;
  return (ntohl(address->s_addr) >> 24) == 127;
}

// Clamped to 0..INT_MAX for poll, which would take a negative time-out as a wait without end.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

// True when the socket is ready for `events` before the deadline.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int ready = ::poll(&p, 1, MillisecondsLeft(deadline));
    // poll also returns a positive count for an error or hang-up, so true means only that the next
    // call will not block; the caller learns the outcome from that call.
    if (ready > 0) return true;
    if (ready == 0) return false;
    // A signal restarts the wait with the time that is left, not with the full time-out.
    if (errno != EINTR || MillisecondsLeft(deadline) == 0) return false;
  }
}

DWORD Connect(const Socket& socket, const in_addr& address, INTERNET_PORT port, Clock::time_point deadline) {
  if (socket.fd() < 0) return ERROR_INTERNET_CANNOT_CONNECT;
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  peer.sin_addr = address;
  if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) return 0;
  if (errno != EINPROGRESS) return ERROR_INTERNET_CANNOT_CONNECT;
  if (!WaitFor(socket.fd(), POLLOUT, deadline)) return ERROR_INTERNET_TIMEOUT;
  // Writability says only that the connection attempt has ended; SO_ERROR says whether it
  // succeeded, for instance when the port refused it.
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
    return ERROR_INTERNET_CANNOT_CONNECT;
  }
  return 0;
}

// send may take only part of the bytes, so `done` advances by what was accepted and the rest
// follows once the socket is writable again.
DWORD SendAll(const Socket& socket, const std::string& bytes, Clock::time_point deadline) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (!WaitFor(socket.fd(), POLLOUT, deadline)) return ERROR_INTERNET_TIMEOUT;
    // MSG_NOSIGNAL: a peer that has gone must not end the process with SIGPIPE.
    const ssize_t n = ::send(socket.fd(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      return errno == ECONNRESET ? ERROR_INTERNET_CONNECTION_RESET : ERROR_INTERNET_CONNECTION_ABORTED;
    }
  }
  return 0;
}

// Where the head ends (the blank line), or npos.
std::size_t HeadEnd(const std::string& bytes, std::size_t* separatorSize) {
  const std::size_t crlf = bytes.find("\r\n\r\n");
  const std::size_t lf = bytes.find("\n\n");
  // The earlier separator wins, so a blank line inside the body, in the other line-end style, is
  // not mistaken for the end of the head.
  if (crlf != std::string::npos && (lf == std::string::npos || crlf < lf)) {
    *separatorSize = 4;
    return crlf;
  }
  *separatorSize = 2;
  return lf;
}

bool StartsLikeHttp(const std::string& bytes) {
  static const char kPrefix[] = "HTTP/";
  // Compares only what has arrived: no bytes or "HT" may still become "HTTP/", while "<h" fails at
  // once and ends the reading.
  const std::size_t n = bytes.size() < 5 ? bytes.size() : 5;
  return bytes.compare(0, n, kPrefix, n) == 0;
}

DWORD ReceiveHead(const Socket& socket, Clock::time_point deadline, std::string* head) {
  std::string bytes;
  char chunk[4096];
  for (;;) {
    if (!StartsLikeHttp(bytes)) {
      head->clear();
      return 0;
    }
    std::size_t separator = 0;
    const std::size_t end = HeadEnd(bytes, &separator);
    if (end != std::string::npos) {
      *head = bytes.substr(0, end);
      return 0;
    }
    // Tested after the search, so a complete head in the last chunk is still taken; the text can
    // pass the limit by at most one chunk of 4096 bytes.
    if (bytes.size() > kMaxHeadBytes) return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    if (!WaitFor(socket.fd(), POLLIN, deadline)) return ERROR_INTERNET_TIMEOUT;
    const ssize_t n = ::recv(socket.fd(), chunk, sizeof chunk, 0);
    if (n > 0) {
      bytes.append(chunk, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    // The peer closed (or reset) the connection before a blank line: the
    // lines it ended are the head, a line cut off is not taken.
    if (bytes.empty()) {
      return n == 0 ? ERROR_HTTP_INVALID_SERVER_RESPONSE : ERROR_INTERNET_CONNECTION_RESET;
    }
    // "HTTP/1.1 200 OK\r\nDate: x\r\nSer" is cut before its last line feed, which drops "Ser";
    // ParseResponseHead removes the "\r" left after "x".
    const std::size_t lastLineEnd = bytes.rfind('\n');
    *head = lastLineEnd == std::string::npos ? std::string() : bytes.substr(0, lastLineEnd);
    return 0;
  }
}

}  // namespace

DWORD ExchangeOverLoopback(const std::string& host, INTERNET_PORT port, const std::string& request,
                           const InetTimeouts& timeouts, std::string* head) {
  in_addr address{};
  if (!ResolveLoopback(host, &address)) return ERROR_INTERNET_NAME_NOT_RESOLVED;
  Socket socket;
  DWORD error = Connect(socket, address, port, Clock::now() + timeouts.connect);
  if (error != 0) return error;
  // Starts once the connection stands and covers sending and receiving together, so a slow send
  // leaves less time for the answer.
  const Clock::time_point deadline = Clock::now() + timeouts.receive;
  error = SendAll(socket, request, deadline);
  if (error != 0) return error;
  return ReceiveHead(socket, deadline, head);
}

}  // namespace Vurn::Platform::Sim
