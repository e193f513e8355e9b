// The HTTP date query through the simulated WinINet, beyond the contract
// cases (tests/contract/server_date_contract_test.cpp): what one query costs,
// what it does when WinINet or a function of it is missing, and its time-out.
#include <gtest/gtest.h>

#include <chrono>

#include "contract/http_cases.h"
#include "net/local_http_server.h"
#include "persist/server_date.h"
#include "platform/sim/inet/sim_inet.h"
#include "platform/sim/libraries/station_libraries.h"
#include "platform/sim/station.h"
#include "station_fixture.h"

namespace {

using HttpTest::LocalHttpServer;

class ServerDate : public StationFixture {};

TEST_F(ServerDate, OneQueryOpensThreeHandlesCracksTwiceAndClosesAll) {
  LocalHttpServer server(HttpTest::DateAnswer("HTTP/1.1 200 OK", HttpTest::kDate));
  EXPECT_EQ(Vurn::Persist::GetServerDate(HttpTest::WithPort("http://127.0.0.1:{port}/", server.port())),
            HttpTest::kDate);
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
  EXPECT_EQ(Vurn::Persist::GetServerDate("http://127.0.0.1:" + std::to_string(refusing.port()) + "/"), "");
  EXPECT_EQ(station().lastError, static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
  EXPECT_EQ(Calls("HttpQueryInfoA"), 0);
  EXPECT_EQ(Calls("InternetCloseHandle"), 3);
  EXPECT_EQ(OpenHandles(), 0);
}

TEST_F(ServerDate, AnEmptyAddressAsksNothing) {
  EXPECT_EQ(Vurn::Persist::GetServerDate(""), "");
  EXPECT_EQ(Calls("InternetOpenA"), 0);
  EXPECT_EQ(Calls("InternetCrackUrlA"), 0);
  EXPECT_EQ(OpenHandles(), 0);
}

TEST_F(ServerDate, FailedConnectionClosesTheSessionOnly) {
  EXPECT_EQ(Vurn::Persist::GetServerDate("not a url"), "");
  EXPECT_EQ(Calls("InternetOpenA"), 1);
  EXPECT_EQ(Calls("HttpOpenRequestA"), 0);
  EXPECT_EQ(Calls("InternetCloseHandle"), 1);
  EXPECT_EQ(OpenHandles(), 0);
}

TEST_F(ServerDate, WithoutWinInetNothingIsAsked) {
  station().libraries.missingLibraries.insert("wininet.dll");
  LocalHttpServer server(HttpTest::DateAnswer("HTTP/1.1 200 OK", HttpTest::kDate));
  EXPECT_EQ(Vurn::Persist::GetServerDate(HttpTest::WithPort("http://127.0.0.1:{port}/", server.port())), "");
  EXPECT_EQ(Calls("InternetOpenA"), 1);
  EXPECT_EQ(Calls("InternetCrackUrlA"), 0);  // no session: the query stops there
  EXPECT_EQ(server.Connections(), 0);
  EXPECT_EQ(OpenHandles(), 0);
}

TEST_F(ServerDate, FailedQueryStillClosesEveryHandle) {
  station().libraries.missingFunctions.insert("wininet.dll!HttpQueryInfoA");
  LocalHttpServer server(HttpTest::DateAnswer("HTTP/1.1 200 OK", HttpTest::kDate));
  EXPECT_EQ(Vurn::Persist::GetServerDate(HttpTest::WithPort("http://127.0.0.1:{port}/", server.port())), "");
  EXPECT_EQ(server.Connections(), 1);
  EXPECT_EQ(Calls("InternetCloseHandle"), 3);
  EXPECT_EQ(OpenHandles(), 0);
}

TEST_F(ServerDate, SilentServerIsGivenUpWithinTheTimeOut) {
  Vurn::Platform::Sim::ScopedInetTimeouts timeouts({std::chrono::milliseconds(1000), std::chrono::milliseconds(300)});
  LocalHttpServer server("", LocalHttpServer::Behaviour::Silent);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Vurn::Persist::GetServerDate(HttpTest::WithPort("http://127.0.0.1:{port}/", server.port())), "");
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // The time-out's error shows that the query gave up by itself. The times
  // only bound it: never before the time-out, and well before the silent
  // server would end the connection (after more than 30 s), with room for a
  // loaded machine.
  EXPECT_EQ(station().lastError, static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
  EXPECT_GE(elapsed, std::chrono::milliseconds(250));
  EXPECT_LT(elapsed, std::chrono::seconds(20));
  EXPECT_EQ(server.Connections(), 1);
  EXPECT_EQ(OpenHandles(), 0);
}

}  // namespace
