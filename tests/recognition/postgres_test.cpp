// Many recognisers over one PostgreSQL store, and a server that goes away.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <thread>

#include "machines.h"
#include "store_fixture.h"

namespace RecognitionTest {
namespace {

using Vurn::Recognition::Decision;
using Vurn::Recognition::DecisionKind;
using Vurn::Recognition::OpenStore;
using Vurn::Recognition::Recogniser;
using Vurn::Recognition::RecogniseStatus;

class PostgresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PostgresUri()) GTEST_SKIP() << "no VURN_TEST_PG_URI: run under tests/tools/pg_cluster.py";
    EmptyPostgres(PostgresUri());
  }
};

// Four processes' worth of connections decide on the same reports at once,
// each its own report of every machine (its own time), the machines in an
// order of its own. The outcome must be that of some order of single
// decisions: each machine one station, made once, with all its reports.
class PostgresConcurrentTest : public PostgresTest {
 protected:
  static constexpr int kWorkers = 4, kMachines = 30;

  // batch 1: one decision at a time; more: RecogniseBatch of that many.
  void RunWorkers(std::size_t batch) {
    std::atomic<int> failures{0}, fresh{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
      workers.emplace_back([&, w] {
        std::string error;
        auto store = OpenStore(PostgresUri(), &error);
        if (!store) {
          ++failures;
          return;
        }
        Recogniser recogniser(*store);
        std::vector<Vurn::Server::OpenedReport> pending;
        auto decide = [&] {
          std::vector<Decision> decisions;
          if (pending.size() == 1) {
            decisions.push_back(recogniser.Recognise(pending[0]));
          } else if (!pending.empty()) {
            decisions = recogniser.RecogniseBatch(pending);
          }
          for (const Decision& d : decisions) {
            if (!d.ok()) ++failures;
            if (d.kind == DecisionKind::kNew) ++fresh;
          }
          pending.clear();
        };
        static const int kSteps[kWorkers] = {7, 11, 13, 17};  // prime to kMachines: every machine once
        for (int k = 0; k < kMachines; ++k) {
          const int machine = (k * kSteps[w] + w) % kMachines;
          pending.push_back(ReportOf(MachineNumber(machine), static_cast<std::uint32_t>(w), TimeOf(w * 1000 + machine)));
          if (pending.size() >= batch) decide();
        }
        decide();
      });
    }
    for (auto& t : workers) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(fresh.load(), kMachines);
    std::string error;
    auto store = OpenStore(PostgresUri(), &error);
    ASSERT_TRUE(store) << error;
    Recogniser recogniser(*store);
    const auto stations = recogniser.ListStations("", 1000, &error);
    ASSERT_EQ(stations.size(), static_cast<std::size_t>(kMachines)) << error;
    for (const auto& s : stations) EXPECT_EQ(s.reports, static_cast<std::uint64_t>(kWorkers)) << s.station;
  }
};

TEST_F(PostgresConcurrentTest, DecisionsComeOutAsInSomeOrder) { RunWorkers(1); }

// The same in batches: a batch's decisions hold their locks to the batch's
// commit, and one that must change a value it locked only to read takes the
// lock to write there and then, so batches may wait on each other and run
// again; still each machine is one station with all its reports.
TEST_F(PostgresConcurrentTest, BatchesComeOutAsInSomeOrder) { RunWorkers(5); }

// The server stops: decisions fail with a store error and record nothing;
// once it is back, everything recorded before is there.
TEST_F(PostgresTest, AServerThatGoesAwayLosesNothingRecorded) {
  const char* cluster = std::getenv("VURN_TEST_PG_CLUSTER");
  const char* folder = std::getenv("VURN_TEST_PG_DIR");
  if (!cluster || !folder) GTEST_SKIP() << "needs the cluster of pg_cluster.py run";
  std::string error;
  auto store = OpenStore(PostgresUri(), &error);
  ASSERT_TRUE(store) << error;
  Recogniser recogniser(*store);
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(recogniser.Recognise(ReportOf(MachineNumber(k), 0, TimeOf(k))).ok());
  const std::string ctl = std::string("python3 ") + cluster + " pg-ctl " + folder;
  ASSERT_EQ(std::system((ctl + " stop").c_str()), 0);
  const Decision gone = recogniser.Recognise(ReportOf(MachineNumber(9), 0, TimeOf(9)));
  EXPECT_EQ(gone.status, RecogniseStatus::kStoreError);
  EXPECT_NE(gone.error.find("postgresql"), std::string::npos) << gone.error;
  EXPECT_EQ(gone.error.find(":***@"), std::string::npos);
  EXPECT_FALSE(OpenStore(PostgresUri(), &error));
  EXPECT_NE(error.find("cannot connect"), std::string::npos) << error;
  ASSERT_EQ(std::system((ctl + " start").c_str()), 0);
  // The same recogniser goes on once the server is back.
  const Decision resumed = recogniser.Recognise(ReportOf(MachineNumber(2), 1, TimeOf(12)));
  ASSERT_TRUE(resumed.ok()) << resumed.error;
  EXPECT_EQ(resumed.kind, DecisionKind::kMatched);
  auto back = OpenStore(PostgresUri(), &error);
  ASSERT_TRUE(back) << error;
  Recogniser again(*back);
  EXPECT_EQ(again.ListStations("", 100, &error).size(), 3u);
  const Decision d = again.Recognise(ReportOf(MachineNumber(1), 1, TimeOf(11)));
  EXPECT_EQ(d.kind, DecisionKind::kMatched);
  EXPECT_EQ(d.counter.verdict, Vurn::Recognition::CounterVerdict::kNext);
  EXPECT_EQ(again.Recognise(ReportOf(MachineNumber(9), 0, TimeOf(9))).kind, DecisionKind::kNew);
}

}  // namespace
}  // namespace RecognitionTest
