// The exports against what hosts may pass them, and against many threads.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "../../include/vurnmsb.h"
#include "server/built_in_settings.h"
#include "station_fixture.h"

namespace {

// Reports with texts of a mebibyte are larger than a server's default limit.
Vurn::Server::OpenedReport Open(const std::string& report) {
  static const Vurn::Server::ReportOpener opener(Vurn::Server::BuiltInSettings(), 16u << 20);
  return opener.Open(report);
}

std::string Field(const Vurn::Server::Fields& fields, const std::string& key) {
  for (const auto& f : fields) {
    if (f.first == key) return f.second;
  }
  return "<absent>";
}

TEST(ExportBoundary, ArgumentsOfAMebibyteEachGiveAReport) {
  StationTest t(Vurn::Platform::Sim::MakeDefaultStation());
  const std::string big(1 << 20, 'x');
  const std::string other(1 << 20, 'y');
  auto request = Open(PegaSolicitacao(big.c_str(), other.c_str(), big.c_str(), other.c_str(), big.c_str()));
  ASSERT_TRUE(request.ok()) << request.Message();
  EXPECT_EQ(Field(request.request, "8"), big);
  auto confirm = Open(PegaConfirmacao(other.c_str(), big.c_str(), other.c_str()));
  ASSERT_TRUE(confirm.ok()) << confirm.Message();
  EXPECT_EQ(Field(confirm.request, "8"), other);
}

TEST(ExportBoundary, ConcurrentHostsEachGetAWholeReport) {
  StationTest t(Vurn::Platform::Sim::MakeDefaultStation());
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
        if (!ra.ok() || Field(ra.fields, "50") != "<absent>") ++bad[n];
        if (!rb.ok() || Field(rb.request, "8") != first) ++bad[n];
        if (!rc.ok() || Field(rc.request, "8") != first) ++bad[n];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int n = 0; n < kThreads; ++n) EXPECT_EQ(bad[n], 0) << "thread " << n;
}

}  // namespace
