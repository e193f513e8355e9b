// What the simulated WinINet does beyond the contract cases it shares with
// the real one (tests/contract/wininet_contract_test.cpp): the exact request
// it sends, what it refuses to offer, its time-outs and its response parser.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "contract/http_cases.h"
#include "contract/wininet_calls.h"
#include "net/local_http_server.h"
#include "platform/handles.h"
#include "platform/sim/inet/http_response_head.h"
#include "platform/sim/inet/sim_inet.h"
#include "platform/sim/station.h"
#include "platform/win32.h"
#include "station_fixture.h"

namespace Sim = Vurn::Platform::Sim;

namespace {

using HttpTest::LocalHttpServer;
using Vurn::Platform::InternetHandle;

class SimInet : public StationFixture {};

TEST_F(SimInet, RequestIsPlainHttp11WithHostAndAgent) {
  LocalHttpServer server(HttpTest::DateAnswer("HTTP/1.1 200 OK", HttpTest::kDate));
  HttpTest::SendAndQueryDate("127.0.0.1", server.port(), 1024);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0],
            "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\nUser-Agent: Vurn\r\n\r\n");
}

TEST_F(SimInet, OnlyTheLoopbackInterfaceIsReached) {
  for (const char* host : {"example.com", "10.0.0.1", "192.168.1.1", "[::1]", "127.0.0.1.example.com"}) {
    SCOPED_TRACE(host);
    HttpTest::QueryResult got = HttpTest::SendAndQueryDate(host, 80, 1024);
    EXPECT_FALSE(got.sent);
    EXPECT_EQ(got.sendError, static_cast<DWORD>(ERROR_INTERNET_NAME_NOT_RESOLVED));
  }
  LocalHttpServer server(HttpTest::DateAnswer("HTTP/1.1 200 OK", HttpTest::kDate));
  for (const char* host : {"localhost", "LocalHost", "127.0.0.1"}) {
    HttpTest::QueryResult got = HttpTest::SendAndQueryDate(host, server.port(), 1024);
    EXPECT_EQ(got.value, HttpTest::kDate) << host;
  }
  // The Host field names the host as the caller gave it.
  EXPECT_EQ(HttpTest::ParseRecordedRequest(server.Requests()[1]).host, "LocalHost:" + std::to_string(server.port()));
}

// A port that is no number up to 65535, or a bracket left open: Wine's WinINet
// makes up a port (0, 8, 1) and cracks on; the simulation refuses the URL
// rather than guess what Windows would.
TEST_F(SimInet, CrackUrlRefusesWhatItCannotRead) {
  for (const char* url : {"http://h:65536/", "http://h:8o/", "http://[::1/", "http://u:", "http://u:p@h:/"}) {
    EXPECT_EQ(HttpTest::CrackAll(url).error, static_cast<DWORD>(ERROR_INTERNET_INVALID_URL)) << url;
  }
}

TEST_F(SimInet, WhatTheSimulationDoesNotOfferFailsRatherThanPretends) {
  // No TLS: asking for it fails rather than sending plain text.
  InternetHandle session(::InternetOpenA("Vurn", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  InternetHandle connection(
      ::InternetConnectA(session.Get(), "127.0.0.1", 1, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  EXPECT_EQ(::HttpOpenRequestA(connection.Get(), "GET", "/", nullptr, nullptr, nullptr, INTERNET_FLAG_SECURE, 0),
            nullptr);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_EQ(OpenHandles(), 2);
  // No decoding of escapes.
  URL_COMPONENTSA parts;
  std::memset(&parts, 0, sizeof parts);
  parts.dwStructSize = sizeof parts;
  EXPECT_FALSE(::InternetCrackUrlA("http://h/", 0, 0x10000000u /* ICU_DECODE */, &parts));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST_F(SimInet, TricklingServerIsBoundByOneDeadline) {
  Sim::ScopedInetTimeouts timeouts({std::chrono::milliseconds(1000), std::chrono::milliseconds(300)});
  // A byte every 50 ms and never a blank line: no single read waits long,
  // and the whole head takes the server 40 s. A time-out per read would
  // never fire: the exchange would end with the server, not by the time-out.
  LocalHttpServer server("HTTP/1.1 200 OK\r\nX: " + std::string(800, 'a'), LocalHttpServer::Behaviour::Trickle);
  const auto start = std::chrono::steady_clock::now();
  HttpTest::QueryResult got = HttpTest::SendAndQueryDate("127.0.0.1", server.port(), 1024);
  EXPECT_FALSE(got.sent);
  EXPECT_EQ(got.sendError, static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
  // Far less than the head takes, with room for a loaded machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// --- The response head -----------------------------------------------------------

TEST(SimInetHead, FieldsOfAHead) {
  struct Case {
    const char* head;
    Sim::HeaderFields fields;
  } cases[] = {
      {"HTTP/1.1 200 OK", {}},
      {"HTTP/1.1 200 OK\r\nDate: d\r\nServer: s", {{"Date", "d"}, {"Server", "s"}}},
      {"HTTP/1.1 200 OK\nDate:d\nX: \t v w \t", {{"Date", "d"}, {"X", "v w"}}},
      {"HTTP/1.1 200 OK\r\nno colon\r\n: empty name\r\nA:\r\nB: x:y", {{"A", ""}, {"B", "x:y"}}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Sim::ParseResponseHead(c.head), c.fields) << c.head;
}

TEST(SimInetHead, EveryTruncationGivesTheFieldsSoFar) {
  const std::string head = "HTTP/1.1 404 Not Found\r\nDate: Tue, 15 Nov 1994\r\nServer: test";
  const Sim::HeaderFields whole = Sim::ParseResponseHead(head);
  ASSERT_EQ(whole.size(), 2u);
  for (std::size_t n = 0; n <= head.size(); ++n) {
    SCOPED_TRACE(n);
    const Sim::HeaderFields got = Sim::ParseResponseHead(head.substr(0, n));
    ASSERT_LE(got.size(), whole.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].first, whole[i].first);
      // Only the last field can be cut, and only at its end.
      EXPECT_EQ(whole[i].second.compare(0, got[i].second.size(), got[i].second), 0);
      if (i + 1 < got.size()) {
        EXPECT_EQ(got[i].second, whole[i].second);
      }
    }
  }
}

}  // namespace
