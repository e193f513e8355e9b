// The HTTP date query against a real HTTP server on 127.0.0.1, through the
// simulated WinINet.
#include <gtest/gtest.h>

#include <chrono>

#include "persist/server_date.h"
#include "platform/sim/inet/sim_inet.h"
#include "platform/sim/libraries/station_libraries.h"
#include "platform/sim/station.h"
#include "portable/http_test_support.h"
#include "sim/local_http_server.h"

namespace {

using HttpTest::LocalHttpServer;

class ServerDate : public testing::Test {
 protected:
  ServerDate() : station_(Sim::MakeDefaultStation()), scope_(station_) {}
  int Calls(const char* function) const { return station_->calls.Count(function); }
  int OpenHandles() const { return station_->openHandles; }

  std::shared_ptr<Sim::Station> station_;
  Sim::ScopedStation scope_;
};

TEST_F(ServerDate, CasesAgainstALocalServer) {
  for (const HttpTest::DateCase& c : HttpTest::DateCases()) {
    SCOPED_TRACE(c.name);
    LocalHttpServer server(c.response);
    const int handlesBefore = OpenHandles();
    EXPECT_EQ(Vurn::GetServerDate(HttpTest::WithPort(c.url, server.port())), c.expected);
    EXPECT_EQ(OpenHandles(), handlesBefore);
    EXPECT_EQ(server.Connections(), c.connections);
    for (const std::string& raw : server.Requests()) {
      // Always the root, whatever the URL's path, and never more than that.
      const HttpTest::RecordedRequest request = HttpTest::ParseRecordedRequest(raw);
      EXPECT_EQ(request.requestLine, "GET / HTTP/1.1");
      EXPECT_EQ(request.host, "127.0.0.1:" + std::to_string(server.port()));
      EXPECT_EQ(request.userAgent, "Vurn");
    }
  }
}

TEST_F(ServerDate, OneQueryOpensThreeHandlesCracksTwiceAndClosesAll) {
  LocalHttpServer server(HttpTest::DateAnswer("HTTP/1.1 200 OK", HttpTest::kDate));
  EXPECT_EQ(Vurn::GetServerDate(HttpTest::WithPort("http://127.0.0.1:{port}/", server.port())), HttpTest::kDate);
  EXPECT_EQ(Calls("InternetOpenA"), 1);
  EXPECT_EQ(Calls("InternetCrackUrlA"), 2);
  EXPECT_EQ(Calls("InternetConnectA"), 1);
  EXPECT_EQ(Calls("HttpOpenRequestA"), 1);
  EXPECT_EQ(Calls("HttpSendRequestA"), 1);
  EXPECT_EQ(Calls("HttpQueryInfoA"), 1);
  EXPECT_EQ(Calls("InternetCloseHandle"), 3);
  EXPECT_EQ(OpenHandles(), 0);
}

TEST_F(ServerDate, RefusedConnectionGivesEmptyTextAndReleasesEverything) {
  HttpTest::RefusingPort refusing;
  EXPECT_EQ(Vurn::GetServerDate("http://127.0.0.1:" + std::to_string(refusing.port()) + "/"), "");
  EXPECT_EQ(station_->lastError, static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
  EXPECT_EQ(Calls("HttpQueryInfoA"), 0);
  EXPECT_EQ(Calls("InternetCloseHandle"), 3);
  EXPECT_EQ(OpenHandles(), 0);
}

TEST_F(ServerDate, AnEmptyAddressAsksNothing) {
  EXPECT_EQ(Vurn::GetServerDate(""), "");
  EXPECT_EQ(Calls("InternetOpenA"), 0);
  EXPECT_EQ(Calls("InternetCrackUrlA"), 0);
  EXPECT_EQ(OpenHandles(), 0);
}

TEST_F(ServerDate, FailedConnectionClosesTheSessionOnly) {
  EXPECT_EQ(Vurn::GetServerDate("not a url"), "");
  EXPECT_EQ(Calls("InternetOpenA"), 1);
  EXPECT_EQ(Calls("HttpOpenRequestA"), 0);
  EXPECT_EQ(Calls("InternetCloseHandle"), 1);
  EXPECT_EQ(OpenHandles(), 0);
}

TEST_F(ServerDate, WithoutWinInetNothingIsAsked) {
  station_->libraries.missingLibraries.insert("wininet.dll");
  LocalHttpServer server(HttpTest::DateAnswer("HTTP/1.1 200 OK", HttpTest::kDate));
  EXPECT_EQ(Vurn::GetServerDate(HttpTest::WithPort("http://127.0.0.1:{port}/", server.port())), "");
  EXPECT_EQ(Calls("InternetOpenA"), 1);
  EXPECT_EQ(Calls("InternetCrackUrlA"), 0);  // no session: the query stops there
  EXPECT_EQ(server.Connections(), 0);
  EXPECT_EQ(OpenHandles(), 0);
}

TEST_F(ServerDate, FailedQueryStillClosesEveryHandle) {
  station_->libraries.missingFunctions.insert("wininet.dll!HttpQueryInfoA");
  LocalHttpServer server(HttpTest::DateAnswer("HTTP/1.1 200 OK", HttpTest::kDate));
  EXPECT_EQ(Vurn::GetServerDate(HttpTest::WithPort("http://127.0.0.1:{port}/", server.port())), "");
  EXPECT_EQ(server.Connections(), 1);
  EXPECT_EQ(Calls("InternetCloseHandle"), 3);
  EXPECT_EQ(OpenHandles(), 0);
}

TEST_F(ServerDate, SilentServerIsGivenUpWithinTheTimeOut) {
  Sim::ScopedInetTimeouts timeouts({std::chrono::milliseconds(1000), std::chrono::milliseconds(300)});
  LocalHttpServer server("", LocalHttpServer::Behaviour::Silent);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Vurn::GetServerDate(HttpTest::WithPort("http://127.0.0.1:{port}/", server.port())), "");
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(250));
  EXPECT_LT(elapsed, std::chrono::seconds(3));
  EXPECT_EQ(station_->lastError, static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
  EXPECT_EQ(server.Connections(), 1);
  EXPECT_EQ(OpenHandles(), 0);
}

TEST_F(ServerDate, EveryTruncationOfTheAnswer) {
  const std::string answer = "HTTP/1.1 404 Not Found\r\nDate: " + std::string(HttpTest::kDate) +
                             "\r\nServer: t\r\n\r\n";
  // The date counts once its line has ended; a line cut off by the end of
  // the connection is not taken.
  const std::size_t dateLineEnd = answer.find("GMT\r\n") + 5;
  std::vector<std::string> prefixes;
  for (std::size_t n = 0; n <= answer.size(); ++n) prefixes.push_back(answer.substr(0, n));
  LocalHttpServer server(prefixes);
  const std::string url = HttpTest::WithPort("http://127.0.0.1:{port}/", server.port());
  for (std::size_t n = 0; n <= answer.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Vurn::GetServerDate(url), n >= dateLineEnd ? std::string(HttpTest::kDate) : std::string());
  }
  EXPECT_EQ(server.Connections(), static_cast<int>(prefixes.size()));
  EXPECT_EQ(OpenHandles(), 0);
}

}  // namespace
