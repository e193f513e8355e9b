// A store that is locked, full, not a store, or killed in the middle of a
// write: a clear status, and nothing already recorded is lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include "machines.h"
#include "store_fixture.h"

namespace RecognitionTest {
namespace {

using Vurn::Recognition::Decision;
using Vurn::Recognition::DecisionKind;
using Vurn::Recognition::OpenStore;
using Vurn::Recognition::Recogniser;
using Vurn::Recognition::RecogniseStatus;

// Runs a query on the file with SQLite directly, as a second route to what
// the store holds; each row's columns joined by '|'.
std::vector<std::string> Query(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::vector<std::string> rows;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  while (s && sqlite3_step(s) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(s); ++i) {
      if (i) row += '|';
      const unsigned char* t = sqlite3_column_text(s, i);
      row += t ? reinterpret_cast<const char*>(t) : "NULL";
    }
    rows.push_back(row);
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return rows;
}

class SqliteFailureTest : public ::testing::Test {
 protected:
  std::string Path() const { return folder_.path() + "/stations.db"; }
  TempFolder folder_;
};

TEST_F(SqliteFailureTest, ALockedStoreIsBusyAndLosesNothing) {
  std::string error;
  auto store = OpenStore("sqlite:" + Path() + "?busy_timeout=50", &error);
  ASSERT_TRUE(store) << error;
  Recogniser recogniser(*store);
  const Decision first = recogniser.Recognise(ReportOf(MachineNumber(1), 0, TimeOf(0)));
  ASSERT_TRUE(first.ok()) << first.error;

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(Path().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const Decision busy = recogniser.Recognise(ReportOf(MachineNumber(1), 1, TimeOf(1)));
  EXPECT_EQ(busy.status, RecogniseStatus::kStoreBusy);
  EXPECT_EQ(Vurn::Recognition::DecisionToJson(busy).find("\"status\":\"store_busy\""), 1u);
  const auto batch = recogniser.RecogniseBatch({ReportOf(MachineNumber(2), 0), ReportOf(MachineNumber(3), 0)});
  for (const Decision& d : batch) EXPECT_EQ(d.status, RecogniseStatus::kStoreBusy);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  // The report that was refused is decided now as if it had come first.
  const Decision retried = recogniser.Recognise(ReportOf(MachineNumber(1), 1, TimeOf(1)));
  ASSERT_TRUE(retried.ok()) << retried.error;
  EXPECT_EQ(retried.station, first.station);
  EXPECT_EQ(retried.counter.verdict, Vurn::Recognition::CounterVerdict::kNext);
  EXPECT_EQ(Query(Path(), "SELECT COUNT(*) FROM stations"), std::vector<std::string>{"1"});
  EXPECT_EQ(Query(Path(), "SELECT COUNT(*) FROM decisions"), std::vector<std::string>{"2"});
}

TEST_F(SqliteFailureTest, AFullStoreSaysSoAndKeepsWhatItRecorded) {
  std::string error;
  auto store = OpenStore("sqlite:" + Path() + "?max_pages=40", &error);
  ASSERT_TRUE(store) << error;
  Recogniser recogniser(*store);
  int recorded = 0;
  Decision last;
  for (int k = 0; k < 5000; ++k) {
    last = recogniser.Recognise(ReportOf(MachineNumber(k), 0, TimeOf(k)));
    if (!last.ok()) break;
    ASSERT_EQ(last.kind, DecisionKind::kNew);
    ++recorded;
  }
  ASSERT_EQ(last.status, RecogniseStatus::kStoreFull) << last.error;
  ASSERT_GT(recorded, 10);
  EXPECT_NE(last.error.find("full"), std::string::npos) << last.error;
  // Refused again, and still whole: every recorded station with its
  // decision, none of the refused ones.
  EXPECT_EQ(recogniser.Recognise(ReportOf(MachineNumber(recorded), 0)).status, RecogniseStatus::kStoreFull);
  store.reset();
  EXPECT_EQ(Query(Path(), "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  EXPECT_EQ(Query(Path(), "SELECT COUNT(*) FROM stations"), std::vector<std::string>{std::to_string(recorded)});
  EXPECT_EQ(Query(Path(), "SELECT COUNT(*) FROM decisions"), std::vector<std::string>{std::to_string(recorded)});
  // With room again the store goes on from there.
  auto roomy = OpenStore("sqlite:" + Path(), &error);
  ASSERT_TRUE(roomy) << error;
  Recogniser more(*roomy);
  const Decision again = more.Recognise(ReportOf(MachineNumber(0), 1, TimeOf(1)));
  EXPECT_EQ(again.kind, DecisionKind::kMatched);
  EXPECT_EQ(again.station, "1");
}

TEST_F(SqliteFailureTest, WhatIsNoStoreIsRefusedWithAReason) {
  {
    std::ofstream junk(Path(), std::ios::binary);
    junk << std::string(8192, 'x');
  }
  std::string error;
  EXPECT_FALSE(OpenStore("sqlite:" + Path(), &error));
  EXPECT_NE(error.find("sqlite"), std::string::npos) << error;
  for (const char* url : {"mysql://x", "sqlite:", "", "sqlite:/x?nosuch=1"}) {
    error.clear();
    EXPECT_FALSE(OpenStore(url, &error)) << url;
    EXPECT_FALSE(error.empty()) << url;
  }
  error.clear();
  EXPECT_FALSE(OpenStore("sqlite:" + folder_.path() + "/missing/folder/stations.db", &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(SqliteFailureTest, AStoreOfANewerSchemaIsNotTouched) {
  std::string error;
  { ASSERT_TRUE(OpenStore("sqlite:" + Path(), &error)) << error; }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(Path().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "INSERT INTO schema_version VALUES (99)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  EXPECT_FALSE(OpenStore("sqlite:" + Path(), &error));
  EXPECT_NE(error.find("newer schema"), std::string::npos) << error;
}

// A process killed at any moment while it records decisions leaves each
// report either whole (its decision and its station's state) or absent.
TEST_F(SqliteFailureTest, AKilledWriterLeavesEveryReportWholeOrAbsent) {
  std::string error;
  { ASSERT_TRUE(OpenStore("sqlite:" + Path(), &error)) << error; }
  for (int delayMs : {15, 40, 90}) {
    SCOPED_TRACE(delayMs);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      std::string e;
      auto store = OpenStore("sqlite:" + Path(), &e);
      if (!store) _exit(3);
      Recogniser recogniser(*store);
      for (int k = 0;; ++k) {
        recogniser.Recognise(ReportOf(MachineNumber(k % 40), static_cast<std::uint32_t>(k / 40) + 1000u * static_cast<std::uint32_t>(delayMs), TimeOf(k + delayMs * 100000)));
        if (k == 0) {
          // The first decision is recorded: the parent's clock starts.
          const char one = 1;
          if (write(ready[1], &one, 1) != 1) _exit(4);
          close(ready[1]);
        }
      }
    }
    close(ready[1]);
    char got = 0;
    ASSERT_EQ(read(ready[0], &got, 1), 1);
    close(ready[0]);
    usleep(static_cast<useconds_t>(delayMs) * 1000);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
  }
  EXPECT_EQ(Query(Path(), "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  // Each station's count of reports is that of its recorded decisions, and
  // each station's values are in the index as many times as it holds them.
  const auto mismatched = Query(Path(),
                                "SELECT s.id, s.reports, (SELECT COUNT(*) FROM decisions d WHERE d.station_id = s.id) AS n"
                                " FROM stations s WHERE s.reports <> (SELECT COUNT(*) FROM decisions d WHERE d.station_id = s.id)");
  EXPECT_TRUE(mismatched.empty()) << mismatched.front();
  const auto holders = Query(Path(),
                             "SELECT h.value_key FROM value_holders h WHERE h.holders <>"
                             " (SELECT COUNT(*) FROM station_values v WHERE v.value_key = h.value_key)");
  EXPECT_TRUE(holders.empty()) << holders.front();
  EXPECT_GT(std::stoi(Query(Path(), "SELECT COUNT(*) FROM decisions").at(0)), 0);
  // And the store goes on.
  auto store = OpenStore("sqlite:" + Path(), &error);
  ASSERT_TRUE(store) << error;
  Recogniser recogniser(*store);
  EXPECT_TRUE(recogniser.Recognise(ReportOf(MachineNumber(1), 4000000, TimeOf(1))).ok());
}

}  // namespace
}  // namespace RecognitionTest
