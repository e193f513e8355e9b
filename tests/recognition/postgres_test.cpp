// Many recognisers over one PostgreSQL store, and a server that goes away.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <set>
#include <thread>

#include "machines.h"
#include "store/open/open_database.h"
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
  // shape, when given, changes worker w's report of a machine.
  void RunWorkers(std::size_t batch, int machines = kMachines, const Vurn::Recognition::Parameters& parameters = {},
                  const std::function<void(Machine&, int)>& shape = nullptr) {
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
        Recogniser recogniser(*store, parameters);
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
        static const int kSteps[kWorkers] = {7, 11, 13, 17};  // prime to the machines: every machine once
        for (int k = 0; k < machines; ++k) {
          const int machine = (k * kSteps[w] + w) % machines;
          Machine m = MachineNumber(machine);
          if (shape) shape(m, w);
          pending.push_back(ReportOf(m, static_cast<std::uint32_t>(w), TimeOf(w * 1000 + machine)));
          if (pending.size() >= batch) decide();
        }
        decide();
      });
    }
    for (auto& t : workers) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(fresh.load(), machines);
    std::string error;
    auto store = OpenStore(PostgresUri(), &error);
    ASSERT_TRUE(store) << error;
    Recogniser recogniser(*store);
    const auto stations = recogniser.ListStations("", 1000, &error);
    ASSERT_EQ(stations.size(), static_cast<std::size_t>(machines)) << error;
    for (const auto& s : stations) EXPECT_EQ(s.reports, static_cast<std::uint64_t>(kWorkers)) << s.station;
  }
};

TEST_F(PostgresConcurrentTest, DecisionsComeOutAsInSomeOrder) { RunWorkers(1); }

// The same in batches: a batch's decisions hold their locks to the batch's
// commit, and one that must change a value it locked only to read takes the
// lock to write there and then, so batches may wait on each other and run
// again; still each machine is one station with all its reports.
TEST_F(PostgresConcurrentTest, BatchesComeOutAsInSomeOrder) { RunWorkers(5); }

// Stations of one model: the processor, the "no virtual machine" value and
// half the time the board are held by more stations than the candidate
// limit, so decisions add holders to them without waiting on each other,
// and stations that leave the shared board remove holders from it. Still
// each machine is one station with all its reports, and every value's
// count and list are those of the stations that hold it.
TEST_F(PostgresConcurrentTest, WidelyHeldValuesCountEveryHolder) {
  Vurn::Recognition::Parameters parameters;
  parameters.candidateValueLimit = 3;
  RunWorkers(1, 40, parameters, [](Machine& m, int w) {
    m.cpuid = "MODEL-CPU";
    if (w % 2 == 0) m.board = "MODEL-BOARD";
  });

  // The counts against the pairs of station_values, and each list kept
  // against them where no shard row adds holders the list does not name.
  PGconn* c = PQconnectdb(PostgresUri());
  ASSERT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
  PGresult* r = PQexec(c,
                       "WITH pairs AS (SELECT value_key, count(*) AS n,"
                       "   string_agg(station_id::text, ',' ORDER BY station_id) AS ids FROM station_values GROUP BY value_key),"
                       " shards AS (SELECT value_key, sum(holders) AS n FROM value_holder_shards GROUP BY value_key),"
                       " counted AS (SELECT coalesce(h.value_key, s.value_key) AS value_key,"
                       "   coalesce(h.holders, 0) + coalesce(s.n, 0) AS n, h.stations, s.n AS sharded"
                       "   FROM value_holders h FULL JOIN shards s ON s.value_key = h.value_key)"
                       " SELECT count(*) FILTER (WHERE coalesce(p.n, 0) <> coalesce(c.n, 0)),"
                       "   count(*) FILTER (WHERE c.sharded IS NULL AND c.stations IS NOT NULL AND c.stations <> ''"
                       "     AND (SELECT string_agg(x, ',' ORDER BY x::bigint) FROM unnest(string_to_array(c.stations, ',')) x)"
                       "     IS DISTINCT FROM p.ids),"
                       "   count(*) FILTER (WHERE c.sharded IS NOT NULL), max(coalesce(p.n, 0))"
                       " FROM pairs p FULL JOIN counted c ON c.value_key = p.value_key");
  ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(c);
  EXPECT_STREQ(PQgetvalue(r, 0, 0), "0") << "values whose count is not their holders'";
  EXPECT_STREQ(PQgetvalue(r, 0, 1), "0") << "values whose list is not their holders'";
  EXPECT_STRNE(PQgetvalue(r, 0, 2), "0") << "no holder was added without the value's write lock";
  EXPECT_STREQ(PQgetvalue(r, 0, 3), "40") << "the most widely held value";
  PQclear(r);
  PQfinish(c);
}

// A lock to write taken in the middle of a transaction never waits: it
// fails while another transaction holds the value, and raises a lock to
// read that only this one holds.
TEST_F(PostgresTest, ALockToWriteTakenLateNeverWaits) {
  auto first = Vurn::Store::OpenDatabase(PostgresUri());
  auto second = Vurn::Store::OpenDatabase(PostgresUri());
  constexpr std::int64_t kShared = 41, kOther = 42;
  first->Begin();
  second->Begin();
  // A lock is sent with the next statement that answers.
  first->LockValues({{kShared, false}});
  first->Holders({kShared}, 1);
  second->LockValues({{kShared, false}});
  second->Holders({kShared}, 1);
  // Both read it: neither may write it.
  EXPECT_FALSE(second->TryLockValues({kShared}));
  EXPECT_FALSE(first->TryLockValues({kShared, kOther}));
  second->Rollback();
  // Only the first reads it now: its lock is raised; the other key it took
  // in the failed call is its own too.
  EXPECT_TRUE(first->TryLockValues({kShared}));
  second->Begin();
  EXPECT_FALSE(second->TryLockValues({kOther}));
  EXPECT_FALSE(second->TryLockValues({kShared}));
  second->Rollback();
  first->Rollback();
  second->Begin();
  EXPECT_TRUE(second->TryLockValues({kShared, kOther}));
  second->Rollback();
}

// The connection breaks while a decision's writes and its COMMIT are on
// their way: libpq blames the first statement it has no answer to, but the
// server may have run them all, so the outcome is not known. The next
// transaction connects again.
TEST_F(PostgresTest, AConnectionLostInTheCommitLeavesItsOutcomeUnknown) {
  auto db = Vurn::Store::OpenDatabase(PostgresUri());
  Vurn::Store::DecisionRecord d;
  d.decision = "new";
  d.verdict = "none";
  d.detail = "{}";
  db->Begin();
  db->Holders({1}, 1);  // the transaction is open on the server
  PGconn* c = PQconnectdb(PostgresUri());
  ASSERT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
  PGresult* r = PQexec(c, "SELECT count(pg_terminate_backend(pid, 5000)) FROM pg_stat_activity"
                          " WHERE datname = current_database() AND state = 'idle in transaction'");
  ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(c);
  EXPECT_STREQ(PQgetvalue(r, 0, 0), "1");
  PQclear(r);
  PQfinish(c);
  db->InsertDecision(d, nullptr);
  try {
    db->Commit();
    ADD_FAILURE() << "a commit on a connection the server ended";
  } catch (const Vurn::Store::StoreFailure& f) {
    EXPECT_TRUE(f.commitUnknown()) << f.what();
  }
  db->Rollback();
  db->Begin();
  db->InsertDecision(d, nullptr);
  EXPECT_EQ(db->Commit().size(), 1u);
}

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
