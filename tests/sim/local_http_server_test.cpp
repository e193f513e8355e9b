// The loopback HTTP server the date query's tests count connections with:
// its count must not depend on how soon its thread runs.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "net/local_http_server.h"

namespace {

using HttpTest::LocalHttpServer;

// Connects to 127.0.0.1:port and leaves at once, as a client that gives up
// does; true when the connection was made.
bool ConnectAndLeave(unsigned port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool made = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return made;
}

TEST(LocalHttpServer, CountsEveryConnectionMadeBeforeItIsAsked) {
  for (LocalHttpServer::Behaviour behaviour : {LocalHttpServer::Behaviour::Answer, LocalHttpServer::Behaviour::Silent}) {
    LocalHttpServer server("HTTP/1.1 200 OK\r\n\r\n", behaviour);
    EXPECT_EQ(server.Connections(), 0);
    // Asked at once: the server's thread may not have taken them yet.
    const int made = behaviour == LocalHttpServer::Behaviour::Silent ? 1 : 3;
    for (int i = 0; i < made; ++i) ASSERT_TRUE(ConnectAndLeave(server.port()));
    EXPECT_EQ(server.Connections(), made);
  }
}

}  // namespace
