// The simulated WinINet answers as WinINet does for the calls of the date
// query; the cases shared with the Wine suite hold on both sides.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "platform/handles.h"
#include "platform/sim/inet/http_response_head.h"
#include "platform/sim/inet/sim_inet.h"
#include "platform/sim/station.h"
#include "platform/win32.h"
#include "portable/http_test_support.h"
#include "portable/wininet_test_support.h"
#include "sim/local_http_server.h"

namespace {

using HttpTest::LocalHttpServer;
using QV::Platform::InternetHandle;

class SimInet : public testing::Test {
 protected:
  SimInet() : station_(Sim::MakeDefaultStation()), scope_(station_) {}
  std::shared_ptr<Sim::Station> station_;
  Sim::ScopedStation scope_;
};

// --- InternetCrackUrlA --------------------------------------------------------

TEST_F(SimInet, CrackUrlCases) {
  for (const HttpTest::CrackCase& c : HttpTest::CrackCases()) {
    SCOPED_TRACE(c.url);
    const HttpTest::Cracked got = HttpTest::CrackAll(c.url);
    ASSERT_EQ(got.ok, c.ok);
    if (!c.ok) {
      EXPECT_EQ(got.error, c.error);
      continue;
    }
    EXPECT_EQ(got.scheme, c.scheme);
    EXPECT_EQ(got.port, c.port);
    EXPECT_EQ(got.schemeText, c.schemeText);
    EXPECT_EQ(got.host, c.host);
    EXPECT_EQ(got.user, c.user);
    EXPECT_EQ(got.password, c.password);
    EXPECT_EQ(got.path, c.path);
    EXPECT_EQ(got.extra, c.extra);
  }
  EXPECT_EQ(station_->openHandles, 0);
}

TEST_F(SimInet, CrackUrlBuffersAndStructureSize) {
  const std::string host255(255, 'a');
  const std::string host256(256, 'a');
  // A buffer of n characters holds n - 1 and the terminating zero.
  HttpTest::HostCrack fits = HttpTest::CrackHost("http://" + host255 + "/", 256);
  EXPECT_TRUE(fits.ok);
  EXPECT_EQ(fits.length, 255u);
  EXPECT_EQ(fits.host, host255);
  HttpTest::HostCrack tooLong = HttpTest::CrackHost("http://" + host256 + "/", 256);
  EXPECT_FALSE(tooLong.ok);
  EXPECT_EQ(tooLong.error, static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(tooLong.host, "");  // nothing written

  HttpTest::HostCrack three = HttpTest::CrackHost("http://abc/", 3);
  EXPECT_FALSE(three.ok);
  EXPECT_EQ(three.error, static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(three.length, 3u);
  HttpTest::HostCrack four = HttpTest::CrackHost("http://abc/", 4);
  EXPECT_TRUE(four.ok);
  EXPECT_EQ(four.length, 3u);
  EXPECT_EQ(four.host, "abc");

  for (DWORD size : {DWORD(0), DWORD(sizeof(URL_COMPONENTSA) - 1), DWORD(sizeof(URL_COMPONENTSA) + 1)}) {
    HttpTest::HostCrack wrong = HttpTest::CrackHost("http://abc/", 256, size);
    EXPECT_FALSE(wrong.ok) << size;
    EXPECT_EQ(wrong.error, static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << size;
  }
}

TEST_F(SimInet, CrackUrlPointsIntoTheUrlWhenNoBufferIsGiven) {
  const char url[] = "http://abc:5/x";
  URL_COMPONENTSA parts;
  std::memset(&parts, 0, sizeof parts);
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = 1;
  ASSERT_TRUE(::InternetCrackUrlA(url, 0, 0, &parts));  // length 0: zero-terminated
  EXPECT_EQ(parts.lpszHostName, url + 7);
  EXPECT_EQ(parts.dwHostNameLength, 3u);
  EXPECT_EQ(parts.nPort, 5);
  EXPECT_EQ(parts.lpszUrlPath, nullptr);  // not asked for
}

TEST_F(SimInet, CrackUrlRefusesWhatItCannotRead) {
  EXPECT_EQ(HttpTest::CrackAll("http://h:65536/").error, static_cast<DWORD>(ERROR_INTERNET_INVALID_URL));
  EXPECT_EQ(HttpTest::CrackAll("http://h:8o/").error, static_cast<DWORD>(ERROR_INTERNET_INVALID_URL));
  EXPECT_EQ(HttpTest::CrackAll("http://[::1/").error, static_cast<DWORD>(ERROR_INTERNET_INVALID_URL));
  URL_COMPONENTSA parts;
  std::memset(&parts, 0, sizeof parts);
  parts.dwStructSize = sizeof parts;
  EXPECT_FALSE(::InternetCrackUrlA("http://h/", 0, 0x10000000u /* ICU_DECODE */, &parts));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_FALSE(::InternetCrackUrlA(nullptr, 0, 0, &parts));
  EXPECT_FALSE(::InternetCrackUrlA("http://h/", 0, 0, nullptr));
}

TEST_F(SimInet, CrackUrlReadsNoFurtherThanTheGivenLength) {
  const std::string url = "http://u:p@127.0.0.1:8080/a/b?c=d#e";
  const HttpTest::Cracked whole = HttpTest::CrackAll(url);
  ASSERT_TRUE(whole.ok);
  for (std::size_t n = 0; n <= url.size(); ++n) {
    SCOPED_TRACE(n);
    // The whole URL stays in the buffer; only the length says where it ends.
    URL_COMPONENTSA parts;
    std::memset(&parts, 0, sizeof parts);
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUserNameLength = parts.dwPasswordLength = 1;
    parts.dwUrlPathLength = parts.dwExtraInfoLength = 1;
    const BOOL ok = ::InternetCrackUrlA(url.c_str(), static_cast<DWORD>(n), 0, &parts);
    if (n == 0) {
      ASSERT_TRUE(ok);  // zero-terminated: the whole URL
      EXPECT_EQ(parts.nPort, 8080);
      continue;
    }
    if (n < 5) {  // "http" has no colon yet
      EXPECT_FALSE(ok);
      EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INTERNET_UNRECOGNIZED_SCHEME));
      continue;
    }
    // A colon with no port number after it: "http://u:", "http://u:p",
    // "http://u:p@127.0.0.1:".
    const bool cutPort = n == 9 || n == 10 || n == 21;
    EXPECT_EQ(ok != FALSE, !cutPort);
    if (!ok) {
      EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INVALID_URL));
      continue;
    }
    const std::pair<LPSTR, DWORD> pieces[] = {{parts.lpszScheme, parts.dwSchemeLength},
                                              {parts.lpszHostName, parts.dwHostNameLength},
                                              {parts.lpszUserName, parts.dwUserNameLength},
                                              {parts.lpszPassword, parts.dwPasswordLength},
                                              {parts.lpszUrlPath, parts.dwUrlPathLength},
                                              {parts.lpszExtraInfo, parts.dwExtraInfoLength}};
    for (const auto& piece : pieces) {
      ASSERT_NE(piece.first, nullptr);
      EXPECT_GE(piece.first, url.c_str());
      EXPECT_LE(piece.first + piece.second, url.c_str() + n);
    }
    if (n == url.size()) {
      EXPECT_EQ(std::string(parts.lpszExtraInfo, parts.dwExtraInfoLength), whole.extra);
    }
  }
}

// --- One exchange --------------------------------------------------------------

TEST_F(SimInet, QueryCasesAgainstALocalServer) {
  for (const HttpTest::QueryCase& c : HttpTest::QueryCases()) {
    SCOPED_TRACE(c.name);
    LocalHttpServer server(c.response);
    const HttpTest::QueryResult got = HttpTest::SendAndQueryDate("127.0.0.1", server.port(), c.bufferLength);
    ASSERT_TRUE(got.sent) << got.sendError;
    EXPECT_EQ(got.ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(got.value, c.value);
    } else {
      EXPECT_EQ(got.error, c.error);
    }
    EXPECT_EQ(got.length, c.lengthOut);
    EXPECT_EQ(station_->openHandles, 0);
  }
}

TEST_F(SimInet, RequestIsPlainHttp11WithHostAndAgent) {
  LocalHttpServer server(HttpTest::DateAnswer("HTTP/1.1 200 OK", HttpTest::kDate));
  HttpTest::SendAndQueryDate("127.0.0.1", server.port(), 1024);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0],
            "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\nUser-Agent: Vurn\r\n\r\n");
}

TEST_F(SimInet, ConnectionErrors) {
  InternetHandle session(::InternetOpenA("Vurn", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  ASSERT_TRUE(session);
  // An empty host name is refused before anything is sent.
  EXPECT_EQ(::InternetConnectA(session.Get(), "", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0), nullptr);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  HttpTest::RefusingPort refusing;
  HttpTest::QueryResult refused = HttpTest::SendAndQueryDate("127.0.0.1", refusing.port(), 1024);
  EXPECT_FALSE(refused.sent);
  EXPECT_EQ(refused.sendError, static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));

  EXPECT_FALSE(::InternetCloseHandle(nullptr));
  EXPECT_EQ(station_->openHandles, 1);  // the session above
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

TEST_F(SimInet, HandlesOfTheWrongKindOrStateAreRefused) {
  InternetHandle session(::InternetOpenA("Vurn", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  InternetHandle connection(
      ::InternetConnectA(session.Get(), "127.0.0.1", 1, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  InternetHandle request(::HttpOpenRequestA(connection.Get(), "GET", "/", nullptr, nullptr, nullptr, 0, 0));
  ASSERT_TRUE(request);
  EXPECT_EQ(station_->openHandles, 3);
  char buffer[64] = {};
  DWORD length = sizeof buffer;
  EXPECT_FALSE(::HttpQueryInfoA(request.Get(), HTTP_QUERY_DATE, buffer, &length, nullptr));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE));  // not sent yet
  EXPECT_FALSE(::HttpQueryInfoA(session.Get(), HTTP_QUERY_DATE, buffer, &length, nullptr));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_TYPE));
  EXPECT_EQ(::HttpOpenRequestA(session.Get(), "GET", "/", nullptr, nullptr, nullptr, 0, 0), nullptr);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_TYPE));
  // No TLS in the simulation: asking for it fails rather than sending plain text.
  EXPECT_EQ(::HttpOpenRequestA(connection.Get(), "GET", "/", nullptr, nullptr, nullptr, INTERNET_FLAG_SECURE, 0),
            nullptr);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));

  HINTERNET stale = request.Release();
  ASSERT_TRUE(::InternetCloseHandle(stale));
  EXPECT_FALSE(::InternetCloseHandle(stale));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(station_->openHandles, 2);
}

TEST_F(SimInet, TricklingServerIsBoundByOneDeadline) {
  Sim::ScopedInetTimeouts timeouts({std::chrono::milliseconds(1000), std::chrono::milliseconds(300)});
  // A byte every 50 ms and never a blank line: no single read waits long.
  LocalHttpServer server("HTTP/1.1 200 OK\r\nX: " + std::string(200, 'a'), LocalHttpServer::Behaviour::Trickle);
  const auto start = std::chrono::steady_clock::now();
  HttpTest::QueryResult got = HttpTest::SendAndQueryDate("127.0.0.1", server.port(), 1024);
  EXPECT_FALSE(got.sent);
  EXPECT_EQ(got.sendError, static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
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
