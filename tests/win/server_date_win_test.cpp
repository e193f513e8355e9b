// The HTTP date query through the real WinINet (Wine's) against a real HTTP
// server on 127.0.0.1: the same cases as against the simulated one.
#include <gtest/gtest.h>

#include "persist/server_date.h"
#include "portable/http_test_support.h"
#include "win/local_http_server.h"

namespace {

using HttpTest::LocalHttpServer;

TEST(WinServerDate, CasesAgainstALocalServer) {
  for (const HttpTest::DateCase& c : HttpTest::DateCases()) {
    SCOPED_TRACE(c.name);
    LocalHttpServer server(c.response);
    EXPECT_EQ(Vurn::GetServerDate(HttpTest::WithPort(c.url, server.port())), c.expected);
    EXPECT_EQ(server.Connections(), c.connections);
    for (const std::string& raw : server.Requests()) {
      const HttpTest::RecordedRequest request = HttpTest::ParseRecordedRequest(raw);
      EXPECT_EQ(request.requestLine, "GET / HTTP/1.1");
      EXPECT_EQ(request.host, "127.0.0.1:" + std::to_string(server.port()));
      EXPECT_EQ(request.userAgent, "Vurn");
    }
  }
}

TEST(WinServerDate, RefusedConnectionGivesEmptyText) {
  HttpTest::RefusingPort refusing;
  EXPECT_EQ(Vurn::GetServerDate("http://127.0.0.1:" + std::to_string(refusing.port()) + "/"), "");
}

}  // namespace
