// The real WinINet (Wine's) answers the calls of the date query as the
// simulated one does: the shared cases hold here too.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/handles.h"
#include "platform/win32.h"
#include "portable/http_test_support.h"
#include "portable/wininet_test_support.h"
#include "win/local_http_server.h"

namespace {

using HttpTest::LocalHttpServer;
using QV::Platform::InternetHandle;

// Each case is cracked once and compared on two paths: a failing case checks only the error code,
// a succeeding one only the scheme, port and text parts. The success flag is an ASSERT, so the
// first mismatch ends the whole test and later cases do not run.
TEST(WinInet, CrackUrlCases) {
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
}

// The buffer size counts the terminating null, while the length reported on success does not: 255
// characters fit a buffer of 256, but 256 characters need 257.
TEST(WinInet, CrackUrlBuffersAndStructureSize) {
  const std::string host255(255, 'a');
  const std::string host256(256, 'a');
  HttpTest::HostCrack fits = HttpTest::CrackHost("http://" + host255 + "/", 256);
  EXPECT_TRUE(fits.ok);
  EXPECT_EQ(fits.length, 255u);
  EXPECT_EQ(fits.host, host255);
  HttpTest::HostCrack tooLong = HttpTest::CrackHost("http://" + host256 + "/", 256);
  EXPECT_FALSE(tooLong.ok);
  EXPECT_EQ(tooLong.error, static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(tooLong.host, "");

  HttpTest::HostCrack three = HttpTest::CrackHost("http://abc/", 3);
  EXPECT_FALSE(three.ok);
  EXPECT_EQ(three.error, static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // "abc" needs four bytes with its null. The 3 reported here equals both the host's length and
  // the size passed in, so it does not tell which of the two the call leaves behind.
  EXPECT_EQ(three.length, 3u);
  HttpTest::HostCrack four = HttpTest::CrackHost("http://abc/", 4);
  EXPECT_TRUE(four.ok);
  EXPECT_EQ(four.length, 3u);
  EXPECT_EQ(four.host, "abc");

  // 60 on 32-bit Windows, and nothing else.
  for (DWORD size : {DWORD(0), DWORD(sizeof(URL_COMPONENTSA) - 1), DWORD(sizeof(URL_COMPONENTSA) + 1)}) {
    HttpTest::HostCrack wrong = HttpTest::CrackHost("http://abc/", 256, size);
    EXPECT_FALSE(wrong.ok) << size;
    EXPECT_EQ(wrong.error, static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << size;
  }
}

TEST(WinInet, CrackUrlPointsIntoTheUrlWhenNoBufferIsGiven) {
  const char url[] = "http://abc:5/x";
  URL_COMPONENTSA parts;
  std::memset(&parts, 0, sizeof parts);
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = 1;
  ASSERT_TRUE(::InternetCrackUrlA(url, 0, 0, &parts));
  EXPECT_EQ(parts.lpszHostName, url + 7);
  EXPECT_EQ(parts.dwHostNameLength, 3u);
  EXPECT_EQ(parts.nPort, 5);
  EXPECT_EQ(parts.lpszUrlPath, nullptr);
}

// Tries each prefix of the URL, from 0 to all 35 characters, and checks that no returned piece
// reaches past the cut.
TEST(WinInet, CrackUrlReadsNoFurtherThanTheGivenLength) {
  const std::string url = "http://u:p@127.0.0.1:8080/a/b?c=d#e";
  for (std::size_t n = 0; n <= url.size(); ++n) {
    SCOPED_TRACE(n);
    URL_COMPONENTSA parts;
    std::memset(&parts, 0, sizeof parts);
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUserNameLength = parts.dwPasswordLength = 1;
    parts.dwUrlPathLength = parts.dwExtraInfoLength = 1;
    const BOOL ok = ::InternetCrackUrlA(url.c_str(), static_cast<DWORD>(n), 0, &parts);
    // Length 0 does not mean an empty URL: the call then measures the string up to its null, so
    // the full port 8080 is found.
    if (n == 0) {
      ASSERT_TRUE(ok);
      EXPECT_EQ(parts.nPort, 8080);
      continue;
    }
    // One to four characters give at most "http", with no colon to end the scheme.
    if (n < 5) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INTERNET_UNRECOGNIZED_SCHEME));
      continue;
    }
    if (!ok) continue;  // a cut port: WinINet's own call
    const std::pair<LPSTR, DWORD> pieces[] = {{parts.lpszScheme, parts.dwSchemeLength},
                                              {parts.lpszHostName, parts.dwHostNameLength},
                                              {parts.lpszUserName, parts.dwUserNameLength},
                                              {parts.lpszPassword, parts.dwPasswordLength},
                                              {parts.lpszUrlPath, parts.dwUrlPathLength},
                                              {parts.lpszExtraInfo, parts.dwExtraInfoLength}};
    for (const auto& piece : pieces) {
      if (piece.first == nullptr) continue;
      EXPECT_GE(piece.first, url.c_str());
      // The end may equal the cut. With n = 27 the URL stops after "/a", which starts at offset 25
      // and has length 2, so it ends exactly at 27.
      EXPECT_LE(piece.first + piece.second, url.c_str() + n);
    }
  }
}

TEST(WinInet, QueryCasesAgainstALocalServer) {
  for (const HttpTest::QueryCase& c : HttpTest::QueryCases()) {
    SCOPED_TRACE(c.name);
    // A new server for each case holds that case's response and lives until the end of the loop
    // body, so it outlasts the request sent to its port.
    LocalHttpServer server(c.response);
    const HttpTest::QueryResult got = HttpTest::SendAndQueryDate("127.0.0.1", server.port(), c.bufferLength);
    // Without a sent request the query results mean nothing, so the test stops here and shows the
    // send error.
    ASSERT_TRUE(got.sent) << got.sendError;
    EXPECT_EQ(got.ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(got.value, c.value);
    } else {
      EXPECT_EQ(got.error, c.error);
    }
    // Compared after success and failure alike, so a failing case must also state the length it
    // expects back.
    EXPECT_EQ(got.length, c.lengthOut);
  }
}

TEST(WinInet, ConnectionErrors) {
  InternetHandle session(::InternetOpenA("Vurn", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  ASSERT_TRUE(session);
  // An empty host name is rejected when connecting, before any request exists. The error is read
  // straight afterwards, because a later call may overwrite the thread's last error.
  EXPECT_EQ(::InternetConnectA(session.Get(), "", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0), nullptr);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  HttpTest::RefusingPort refusing;
  HttpTest::QueryResult refused = HttpTest::SendAndQueryDate("127.0.0.1", refusing.port(), 1024);
  EXPECT_FALSE(refused.sent);
  // Connecting to a refused port fails while sending, so the code is in sendError and not in the
  // query's own error.
  EXPECT_EQ(refused.sendError, static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));

  EXPECT_FALSE(::InternetCloseHandle(nullptr));
}

}  // namespace
