// The few socket calls the tests' loopback HTTP server makes, over
// 127.0.0.1 only: one source for POSIX sockets and one for Winsock, chosen
// by the build, so that the server itself is written once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace HttpTest::Net {

using Socket = std::intptr_t;
constexpr Socket kNoSocket = -1;

// A stream socket bound to 127.0.0.1 on a free port (written to *port);
// throws std::runtime_error when there is none.
Socket BoundLoopbackSocket(unsigned* port);
bool Listen(Socket socket, int backlog);
// The next connection, or kNoSocket.
Socket Accept(Socket listener);
// True when the socket can be read (or accepted from) within the time.
bool Readable(Socket socket, int milliseconds);
// Bytes received or sent; 0 or less when the connection is closed or fails.
// Sending to a peer that has gone fails instead of ending the program.
long Receive(Socket socket, char* buffer, std::size_t size);
long Send(Socket socket, const char* data, std::size_t size);
// No more bytes from this side; the peer reads to the end.
void ShutdownSend(Socket socket);
void Close(Socket socket);

}  // namespace HttpTest::Net
