/*
 * Implements the socket calls over POSIX descriptors, which fit in the wider Socket type and are
 * cast back to int for each call. Failures come back as false, kNoSocket or a negative count,
 * except in BoundLoopbackSocket(), which throws.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "net/loopback_socket.h"

namespace HttpTest::Net {

Socket BoundLoopbackSocket(unsigned* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("test server: no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname() then writes the chosen one back into
  // address.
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

bool Listen(Socket socket, int backlog) { return ::listen(static_cast<int>(socket), backlog) == 0; }

Socket Accept(Socket listener) {
  // An accepted socket does not inherit close-on-exec from the listener, so it is asked for again.
  const int client = ::accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
  return client < 0 ? kNoSocket : client;
}

bool Readable(Socket socket, int milliseconds) {
  pollfd p{static_cast<int>(socket), POLLIN, 0};
  // A peer's close or an error also makes poll() positive; Receive() then reports it as 0 or less.
  return ::poll(&p, 1, milliseconds) > 0;
}

long Receive(Socket socket, char* buffer, std::size_t size) {
  return static_cast<long>(::recv(static_cast<int>(socket), buffer, size, 0));
}

long Send(Socket socket, const char* data, std::size_t size) {
  return static_cast<long>(::send(static_cast<int>(socket), data, size, MSG_NOSIGNAL));
}

void ShutdownSend(Socket socket) { ::shutdown(static_cast<int>(socket), SHUT_WR); }

void Close(Socket socket) { ::close(static_cast<int>(socket)); }

}  // namespace HttpTest::Net
