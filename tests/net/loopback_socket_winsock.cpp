/*
 * Implements the same socket calls over Winsock, whose handles are the unsigned SOCKET type and
 * are converted at each call. BoundLoopbackSocket() has to come first, since it is the one that
 * starts Winsock; the other calls work on sockets that descend from it.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>

#include "net/loopback_socket.h"

namespace HttpTest::Net {
namespace {

// Winsock is started once for the life of the test program.
void StartWinsock() {
  // The initialiser of a local static runs once, even with several threads calling. A failed start
  // is remembered too, so each later call throws again.
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw std::runtime_error("test server: no Winsock");
}

SOCKET Native(Socket socket) { return static_cast<SOCKET>(socket); }

}  // namespace

Socket BoundLoopbackSocket(unsigned* port) {
  StartWinsock();
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) throw std::runtime_error("test server: no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 asks for a free port, which getsockname() reads back for the caller.
  address.sin_port = 0;
  int size = sizeof address;
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::closesocket(s);
    throw std::runtime_error("test server: cannot bind 127.0.0.1");
  }
  *port = ntohs(address.sin_port);
  return static_cast<Socket>(s);
}

bool Listen(Socket socket, int backlog) { return ::listen(Native(socket), backlog) == 0; }

Socket Accept(Socket listener) {
  const SOCKET client = ::accept(Native(listener), nullptr, nullptr);
  return client == INVALID_SOCKET ? kNoSocket : static_cast<Socket>(client);
}

bool Readable(Socket socket, int milliseconds) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(Native(socket), &set);
  // select() wants seconds and microseconds apart: 1500 ms becomes 1 s and 500000 us. Its first
  // argument is ignored by Winsock.
  timeval wait{milliseconds / 1000, (milliseconds % 1000) * 1000L};
  return ::select(0, &set, nullptr, nullptr, &wait) > 0;
}

long Receive(Socket socket, char* buffer, std::size_t size) {
  return ::recv(Native(socket), buffer, static_cast<int>(size), 0);
}

long Send(Socket socket, const char* data, std::size_t size) {
  // Winsock raises no signal for a lost peer, so no flag is needed here; the failure is a negative
  // result.
  return ::send(Native(socket), data, static_cast<int>(size), 0);
}

void ShutdownSend(Socket socket) { ::shutdown(Native(socket), SD_SEND); }

void Close(Socket socket) { ::closesocket(Native(socket)); }

}  // namespace HttpTest::Net
