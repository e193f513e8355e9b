// A fresh store for each test, of each kind: an SQLite file in a temporary
// folder, and the PostgreSQL database that tests/tools/pg_cluster.py started
// (VURN_TEST_PG_URI), emptied first. Without that variable the PostgreSQL
// cases are skipped; ctest runs them under pg_cluster.py.
#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "vurn_recognition.h"

namespace RecognitionTest {

// StoreTest takes the name of a database as its parameter, empties or creates that database in
// SetUp and opens it through Reopen. A test may call Reopen again to see what a new store and
// recogniser find in the same database. PostgresUri returns null when the variable is unset, and
// SetUp then skips the test before anything connects. TempFolder holds the SQLite file and is
// removed after the store over it is gone.
inline const char* PostgresUri() { return std::getenv("VURN_TEST_PG_URI"); }

// Drops what an earlier test left in the PostgreSQL test database.
inline void EmptyPostgres(const std::string& uri) {
  PGconn* c = PQconnectdb(uri.c_str());
  ASSERT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
  // Without this, IF EXISTS sends a notice for each table that is absent, and libpq prints it
  // among the test output.
  PQclear(PQexec(c, "SET client_min_messages = warning"));
  // One statement names all the tables, so references between them don't dictate an order. A table
  // left off the list would carry its rows into the next test.
  PGresult* r = PQexec(c, "DROP TABLE IF EXISTS stations, value_holders, value_holder_shards, station_values, decisions, idempotency_keys, schema_version");
  EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(c);
  PQclear(r);
  PQfinish(c);
}

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vurn-recognition-XXXXXX").string();
    // mkdtemp writes the folder's name over the X's in place. If it fails, path_ stays empty,
    // which SetUp checks.
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class StoreTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "postgresql") {
      if (!PostgresUri()) GTEST_SKIP() << "no VURN_TEST_PG_URI: run under tests/tools/pg_cluster.py";
      url_ = PostgresUri();
      EmptyPostgres(url_);
    } else {
      ASSERT_FALSE(folder_.path().empty());
      url_ = "sqlite:" + folder_.path() + "/stations.db";
    }
    Reopen();
  }

  void Reopen() {
    // The recogniser was built on *store_, so it goes before the store does.
    recogniser_.reset();
    store_.reset();
    std::string error;
    store_ = Vurn::Recognition::OpenStore(url_, &error);
    ASSERT_TRUE(store_) << error;
    recogniser_ = std::make_unique<Vurn::Recognition::Recogniser>(*store_, parameters_);
  }

  std::size_t StationCount() {
    std::string error;
    auto list = recogniser_->ListStations("", 1000000, &error);
    EXPECT_EQ(error, "");
    return list.size();
  }

  std::uint64_t ReportsOf(const std::string& station) {
    std::string error;
    auto s = recogniser_->GetStation(station, &error);
    EXPECT_TRUE(s) << station << " " << error;
    // An unknown station fails the test and counts as 0, so the null result is not dereferenced.
    return s ? s->reports : 0;
  }

  // Members are destroyed in reverse order: the recogniser, then the store, and the folder with
  // the database file last.
  TempFolder folder_;
  std::string url_;
  Vurn::Recognition::Parameters parameters_;
  std::unique_ptr<Vurn::Recognition::Store> store_;
  std::unique_ptr<Vurn::Recognition::Recogniser> recogniser_;
};

// gtest allows only letters, digits and underscores here, so the parameter is a plain name and not
// a URL.
inline std::string StoreName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace RecognitionTest
