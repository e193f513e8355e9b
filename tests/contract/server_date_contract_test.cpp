// The HTTP date query against a real HTTP server on 127.0.0.1: what the
// server is asked and which answers give a date.
#include <string>
#include <vector>

#include "contract/contract_world.h"
#include "contract/http_cases.h"
#include "net/local_http_server.h"
#include "persist/server_date.h"
#include "platform/win32.h"

namespace {

using HttpTest::LocalHttpServer;

class ContractServerDate : public Contract::Test {};

TEST_F(ContractServerDate, CasesAgainstALocalServer) {
  const int mark = HandleMark();
  for (const HttpTest::DateCase& c : HttpTest::DateCases()) {
    SCOPED_TRACE(c.name);
    LocalHttpServer server(c.response);
    EXPECT_EQ(Vurn::Persist::GetServerDate(HttpTest::WithPort(c.url, server.port())), c.expected);
    ExpectHandlesBackTo(mark);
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

TEST_F(ContractServerDate, RefusedConnectionGivesEmptyText) {
  HttpTest::RefusingPort refusing;
  EXPECT_EQ(Vurn::Persist::GetServerDate("http://127.0.0.1:" + std::to_string(refusing.port()) + "/"), "");
}

TEST_F(ContractServerDate, EveryTruncationOfTheAnswer) {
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
    EXPECT_EQ(Vurn::Persist::GetServerDate(url), n >= dateLineEnd ? std::string(HttpTest::kDate) : std::string());
  }
  EXPECT_EQ(server.Connections(), static_cast<int>(prefixes.size()));
}

}  // namespace
