// The exports against what hosts may pass them, and against many threads.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "../../include/vurnmsb.h"
#include "server/report_opener.h"
#include "server/settings_file.h"
#include "station_fixture.h"

namespace {

std::optional<Vurn::Server::OpenedReport> Open(const std::string& report) {
  return Vurn::Server::OpenReport(report, Vurn::Server::BuiltInSettings(), nullptr);
}

std::string Field(const Vurn::Server::Fields& fields, const std::string& key) {
  for (const auto& f : fields) {
    if (f.first == key) return f.second;
  }
  return "<absent>";
}

TEST(ExportBoundary, ArgumentsOfAMebibyteEachGiveAReport) {
  StationTest t(Sim::MakeDefaultStation());
  const std::string big(1 << 20, 'x');
  const std::string other(1 << 20, 'y');
  auto request = Open(PegaSolicitacao(big.c_str(), other.c_str(), big.c_str(), other.c_str(), big.c_str()));
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(Field(request->requestFields, "8"), big);
  EXPECT_TRUE(request->hostRecord.has_value());
  auto confirm = Open(PegaConfirmacao(other.c_str(), big.c_str(), other.c_str()));
  ASSERT_TRUE(confirm.has_value());
  EXPECT_EQ(Field(confirm->requestFields, "8"), other);
}

TEST(ExportBoundary, ConcurrentHostsEachGetAWholeReport) {
  StationTest t(Sim::MakeDefaultStation());
  constexpr int kThreads = 8;
  constexpr int kCalls = 50;
  std::vector<int> bad(kThreads, 0);
  std::vector<std::thread> threads;
  for (int n = 0; n < kThreads; ++n) {
    threads.emplace_back([n, &bad] {
      const std::string first = "thread" + std::to_string(n);
      for (int i = 0; i < kCalls; ++i) {
        // Each result is copied at once, as the header asks of a native host;
        // another thread's call of the same export may replace it.
        const std::string a = IdentificaEstacao();
        const std::string b = PegaSolicitacao(first.c_str(), "", "", "", "");
        const std::string c = PegaConfirmacao(first.c_str(), "x", "");
        auto ra = Open(a), rb = Open(b), rc = Open(c);
        if (!ra || !ra->hostRecord || Field(ra->fields, "50") != "<absent>") ++bad[n];
        if (!rb || !rb->hostRecord || Field(rb->requestFields, "8") != first) ++bad[n];
        if (!rc || !rc->hostRecord || Field(rc->requestFields, "8") != first) ++bad[n];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int n = 0; n < kThreads; ++n) EXPECT_EQ(bad[n], 0) << "thread " << n;
}

}  // namespace
