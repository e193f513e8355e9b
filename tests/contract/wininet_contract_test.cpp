// WinINet as the date query calls it: cracking URLs into their parts, and one
// exchange with a local server through the raw functions.
#include <cstring>
#include <string>

#include "contract/contract_world.h"
#include "contract/http_cases.h"
#include "contract/wininet_calls.h"
#include "net/local_http_server.h"
#include "platform/handles.h"
#include "platform/win32.h"

namespace {

using HttpTest::LocalHttpServer;
using Vurn::Platform::InternetHandle;

class ContractInet : public Contract::Test {};

// --- InternetCrackUrlA --------------------------------------------------------

TEST_F(ContractInet, CrackUrlCases) {
  for (const HttpTest::CrackCase& c : HttpTest::CrackCases()) {
    SCOPED_TRACE(c.url);
    const HttpTest::Cracked got = HttpTest::CrackAll(c.url);
    // An assertion that fails here leaves the whole test, not just this case; the trace above
    // names the URL it happened on.
    ASSERT_EQ(got.ok, c.ok);
    // CrackAll returns before it copies any part when the call fails, so only the error code can
    // be compared.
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

TEST_F(ContractInet, CrackUrlBuffersAndStructureSize) {
  // Both hosts go into a buffer of 256: 255 characters and the zero fill it exactly, and one
  // character more must be refused.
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

  // Three characters leave no room for the zero after "abc". Four are enough, and the length
  // reported then is 3, without the zero.
  HttpTest::HostCrack three = HttpTest::CrackHost("http://abc/", 3);
  EXPECT_FALSE(three.ok);
  EXPECT_EQ(three.error, static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(three.length, 3u);
  HttpTest::HostCrack four = HttpTest::CrackHost("http://abc/", 4);
  EXPECT_TRUE(four.ok);
  EXPECT_EQ(four.length, 3u);
  EXPECT_EQ(four.host, "abc");

  // The structure's own size (60 bytes in a 32-bit process), and nothing else.
  for (DWORD size : {DWORD(0), DWORD(sizeof(URL_COMPONENTSA) - 1), DWORD(sizeof(URL_COMPONENTSA) + 1)}) {
    // The URL and the buffer are the ones that suit a good call, so only the structure size can be
    // the cause of the refusal.
    HttpTest::HostCrack wrong = HttpTest::CrackHost("http://abc/", 256, size);
    EXPECT_FALSE(wrong.ok) << size;
    EXPECT_EQ(wrong.error, static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << size;
  }
}

TEST_F(ContractInet, CrackUrlPointsIntoTheUrlWhenNoBufferIsGiven) {
  // A named array, because the test compares the returned pointers with addresses inside it.
  const char url[] = "http://abc:5/x";
  URL_COMPONENTSA parts;
  std::memset(&parts, 0, sizeof parts);
  parts.dwStructSize = sizeof parts;
  // A null pointer with a length other than 0 asks for a pointer into the URL; the 1 is only a
  // flag and is replaced by the real length. The path's length stays 0 here, which leaves that
  // part out.
  parts.dwHostNameLength = 1;
  ASSERT_TRUE(::InternetCrackUrlA(url, 0, 0, &parts));  // length 0: zero-terminated
  EXPECT_EQ(parts.lpszHostName, url + 7);
  EXPECT_EQ(parts.dwHostNameLength, 3u);
  EXPECT_EQ(parts.nPort, 5);
  EXPECT_EQ(parts.lpszUrlPath, nullptr);  // not asked for
}

TEST_F(ContractInet, CrackUrlRefusesNoUrlAndNoParts) {
  URL_COMPONENTSA parts;
  std::memset(&parts, 0, sizeof parts);
  // The size is valid, so that the missing URL is what the first call is refused for.
  parts.dwStructSize = sizeof parts;
  EXPECT_FALSE(::InternetCrackUrlA(nullptr, 0, 0, &parts));
  EXPECT_FALSE(::InternetCrackUrlA("http://h/", 0, 0, nullptr));
}

// Cracks every prefix of one URL of 35 characters. The lengths at which parts appear follow from
// its text: the colon after "http" is character 5, "@" is character 11 and "?" is character 30. A
// change to the URL means working out all the numbers below again.
TEST_F(ContractInet, CrackUrlReadsNoFurtherThanTheGivenLength) {
  const std::string url = "http://u:p@127.0.0.1:8080/a/b?c=d#e";
  const HttpTest::Cracked whole = HttpTest::CrackAll(url);
  ASSERT_TRUE(whole.ok);
  for (std::size_t n = 0; n <= url.size(); ++n) {
    SCOPED_TRACE(n);
    // The whole URL stays in the buffer; only the length says where it ends.
    URL_COMPONENTSA parts;
    // Cleared on every round, since the call before it left pointers and lengths in the structure,
    // and a pointer that is not null would be taken for a buffer to write to.
    std::memset(&parts, 0, sizeof parts);
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUserNameLength = parts.dwPasswordLength = 1;
    parts.dwUrlPathLength = parts.dwExtraInfoLength = 1;
    const BOOL ok = ::InternetCrackUrlA(url.c_str(), static_cast<DWORD>(n), 0, &parts);
    // A length of 0 does not mean an empty URL but one that is read up to its zero, so the port
    // from the far end of the text is found.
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
    // A colon with no port number after it ("http://u:", "http://u:p",
    // "http://u:p@127.0.0.1:") is a URL of its own to each WinINet: the
    // simulation refuses it, Wine's takes port 0 (tests/sim/sim_inet_test.cpp).
    if (n == 9 || n == 10 || n == 21) continue;
    ASSERT_TRUE(ok);
    // A part the URL lacks so far is a null pointer of length 0; the others
    // lie within the given length.
    const struct {
      // What each part should be at this length. Before "@" is reached, "u" can only be read as
      // the host, so user and password are expected from 11 on. The scheme and the path are
      // expected at every length that gets here, the path possibly with length 0.
      LPSTR text;
      DWORD length;
      bool present;
    } pieces[] = {{parts.lpszScheme, parts.dwSchemeLength, true},
                  {parts.lpszHostName, parts.dwHostNameLength, n >= 7},  // after "//"
                  {parts.lpszUserName, parts.dwUserNameLength, n >= 11},  // after "@"
                  {parts.lpszPassword, parts.dwPasswordLength, n >= 11},
                  {parts.lpszUrlPath, parts.dwUrlPathLength, true},
                  {parts.lpszExtraInfo, parts.dwExtraInfoLength, n >= 30}};  // after "?"
    for (const auto& piece : pieces) {
      if (!piece.present) {
        EXPECT_EQ(piece.text, nullptr);
        EXPECT_EQ(piece.length, 0u);
        continue;
      }
      // Null is ruled out first, so that the bounds below compare real addresses. An empty part
      // may stand exactly at url + n, hence the comparison that allows equality.
      ASSERT_NE(piece.text, nullptr);
      EXPECT_GE(piece.text, url.c_str());
      EXPECT_LE(piece.text + piece.length, url.c_str() + n);
    }
    // At the full length the last part must match what CrackAll found in the same URL.
    if (n == url.size()) {
      EXPECT_EQ(std::string(parts.lpszExtraInfo, parts.dwExtraInfoLength), whole.extra);
    }
  }
}

// --- One exchange --------------------------------------------------------------

TEST_F(ContractInet, QueryCasesAgainstALocalServer) {
  // Taken once before the loop and checked after every case, so a handle left open is reported
  // under the name of the case that left it.
  const int mark = HandleMark();
  for (const HttpTest::QueryCase& c : HttpTest::QueryCases()) {
    SCOPED_TRACE(c.name);
    // Each case gets a server of its own that is set up with that case's response, and the request
    // goes to the port this server reports.
    LocalHttpServer server(c.response);
    const HttpTest::QueryResult got = HttpTest::SendAndQueryDate("127.0.0.1", server.port(), c.bufferLength);
    // Without an exchange there is no answer to query, so the test ends here and prints the error
    // of the send.
    ASSERT_TRUE(got.sent) << got.sendError;
    EXPECT_EQ(got.ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(got.value, c.value);
    } else {
      EXPECT_EQ(got.error, c.error);
    }
    // Compared for failures too: when the buffer is too small, the call hands back the size it
    // needs through the same variable.
    EXPECT_EQ(got.length, c.lengthOut);
    ExpectHandlesBackTo(mark);
  }
}

TEST_F(ContractInet, ConnectionErrors) {
  InternetHandle session(::InternetOpenA("Vurn", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  ASSERT_TRUE(session);
  // An empty host name is refused before anything is sent.
  EXPECT_EQ(::InternetConnectA(session.Get(), "", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0), nullptr);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  HttpTest::RefusingPort refusing;
  // Opening the connection and request handles does not contact the host yet; the connection is
  // tried on sending. The refusal therefore shows in sent and sendError.
  HttpTest::QueryResult refused = HttpTest::SendAndQueryDate("127.0.0.1", refusing.port(), 1024);
  EXPECT_FALSE(refused.sent);
  EXPECT_EQ(refused.sendError, static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));

  EXPECT_FALSE(::InternetCloseHandle(nullptr));
}

TEST_F(ContractInet, HandlesOfTheWrongKindOrStateAreRefused) {
  InternetHandle session(::InternetOpenA("Vurn", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  // Port 1 is never contacted, because this test sends no request.
  InternetHandle connection(
      ::InternetConnectA(session.Get(), "127.0.0.1", 1, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  InternetHandle request(::HttpOpenRequestA(connection.Get(), "GET", "/", nullptr, nullptr, nullptr, 0, 0));
  ASSERT_TRUE(request);
  char buffer[64] = {};
  DWORD length = sizeof buffer;
  EXPECT_FALSE(::HttpQueryInfoA(request.Get(), HTTP_QUERY_DATE, buffer, &length, nullptr));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_HTTP_HEADER_NOT_FOUND));  // not sent: no answer yet
  // A session handle is valid but of the wrong kind for both calls: the query needs a request and
  // HttpOpenRequestA needs a connection. The error must therefore name the type, unlike the closed
  // handle at the end, which is simply invalid.
  EXPECT_FALSE(::HttpQueryInfoA(session.Get(), HTTP_QUERY_DATE, buffer, &length, nullptr));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_TYPE));
  EXPECT_EQ(::HttpOpenRequestA(session.Get(), "GET", "/", nullptr, nullptr, nullptr, 0, 0), nullptr);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_TYPE));

  // Released from its owner first, so that the two closes below are the only ones; otherwise the
  // destructor would close the handle once more.
  HINTERNET stale = request.Release();
  ASSERT_TRUE(::InternetCloseHandle(stale));
  EXPECT_FALSE(::InternetCloseHandle(stale));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
