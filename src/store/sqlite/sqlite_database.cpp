// SQLite behind the storage interface. One connection, its statements
// prepared once; writers take the database's write lock at Begin (BEGIN
// IMMEDIATE), so a decision reads what it writes over without interference.
#include "store/sqlite/sqlite_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "store/holder_list.h"
#include "store/schema.h"

namespace Vurn::Store {
namespace {

// Sorts a result code by its low byte, because extended codes are switched on:
// SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xFF is 5, SQLITE_BUSY, so it becomes kBusy. A code that
// matches no test stays kGone. The text is the connection's latest error, so call this before
// doing other work on it.
[[noreturn]] void Throw(sqlite3* db, int rc, const std::string& what) {
  const int primary = rc & 0xFF;
  FailureKind kind = FailureKind::kGone;
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) kind = FailureKind::kBusy;
  if (primary == SQLITE_FULL) kind = FailureKind::kFull;
  const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  throw StoreFailure(kind, "sqlite: " + what + ": " + (message ? message : "failure"));
}

// Owns one prepared statement and finalises it at the end. Parameters count from 1, result columns
// from 0. Copying is ruled out because two owners would finalise the same handle twice.
class Statement {
 public:
  // The -1 reads the text up to its NUL. When preparing fails SQLite leaves stmt_ null, so
  // throwing here, where the destructor will not run, leaks nothing.
  Statement(sqlite3* db, const char* sql) : db_(db) {
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    if (rc != SQLITE_OK) Throw(db, rc, "prepare");
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Callers cast other integer types to std::int64_t first: a plain int or unsigned value converts
  // equally well to the double overload, and the call would be ambiguous.
  Statement& Bind(int i, std::int64_t v) {
    Check(sqlite3_bind_int64(stmt_, i, v));
    return *this;
  }
  Statement& Bind(int i, double v) {
    Check(sqlite3_bind_double(stmt_, i, v));
    return *this;
  }
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a temporary such as the
  // std::to_string in AddValue may die before the statement runs.
  Statement& Bind(int i, std::string_view v) {
    Check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Statement& BindNull(int i) {
    Check(sqlite3_bind_null(stmt_, i));
    return *this;
  }
  // True while a row is there.
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Resetting before the throw leaves a cached statement ready to run again, also for callers
    // without a Using, such as Begin and Commit.
    sqlite3_reset(stmt_);
    Throw(db_, rc, "step");
  }
  // Steps to the end and drops the rows, for statements whose result nobody reads.
  void Run() {
    while (Step()) {
    }
    Reset();
  }
  // The result of the reset is ignored: it only repeats an error that Step has already thrown.
  // Clearing the bindings keeps one call's values from reaching the next.
  void Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  std::int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
  double Real(int col) const { return sqlite3_column_double(stmt_, col); }
  bool IsNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  std::string Text(int col) const {
    // The text is fetched before its byte count, so the count is that of the UTF-8 form. A NULL
    // column gives a null pointer and so an empty string.
    const unsigned char* t = sqlite3_column_text(stmt_, col);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)))
             : std::string();
  }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) Throw(db_, rc, "bind");
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Resets a statement however the block is left.
struct Using {
  // Statements are cached and shared between calls. One left in the middle of its rows would keep
  // its read open and refuse new bindings, so early returns and exceptions must reset it too.
  explicit Using(Statement& s) : s(s) {}
  ~Using() { s.Reset(); }
  Statement& s;
};

// Keeps two tables in step for identifier values: station_values has one row for each pair of
// value and station, and value_holders sums it up as a count and, for short lists, the ids.
// AddValue and RemoveValue change both in the caller's transaction.
class SqliteDatabase final : public Database {
 public:
  explicit SqliteDatabase(const SqliteOptions& o) {
    const std::string& path = o.path;
    // NOMUTEX leaves out SQLite's own lock on the connection, and nothing here adds one, so an
    // object must be used by one thread at a time.
    const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
      // A failed open usually still yields a handle, which must be closed. The message belongs to
      // that handle, so it is copied first.
      std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      sqlite3_close(db_);
      db_ = nullptr;
      throw StoreFailure(FailureKind::kGone, "sqlite: cannot open " + path + ": " + message);
    }
    // A constructor that throws gets no destructor call, so the handler has to release the
    // connection itself.
    try {
      sqlite3_extended_result_codes(db_, 1);
      // Set before the first statement, so that even the switch to WAL waits for another process's
      // lock.
      sqlite3_busy_timeout(db_, o.busyTimeoutMs);
      Exec("PRAGMA journal_mode=WAL");
      Exec(o.synchronousFull ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
      // Growing past this number of pages fails with SQLITE_FULL, which reaches the caller as
      // kFull.
      if (o.maxPages) Exec(("PRAGMA max_page_count=" + std::to_string(o.maxPages)).c_str());
      // Pages are read through a mapping of the file, not a system call and
      // a copy each: a decision reads some twenty pages spread over the
      // whole file. SQLite caps the mapping at its build's limit (2 GB in
      // Debian's), beyond which pages are read into a bounded cache.
      Exec("PRAGMA mmap_size=68719476736");
      // A negative size counts KiB, not pages: 65536 KiB is 64 MiB.
      Exec("PRAGMA cache_size=-65536");
      // The log is folded into the file every 40 MB rather than every 4: a
      // page that several decisions change is copied once, and each fold
      // waits for the disk once. Past a fold the log file is cut back.
      Exec("PRAGMA wal_autocheckpoint=10000");
      // 67108864 bytes are 64 MiB, above the 40 MB at which the log is folded, so a log of
      // ordinary size is reused without being cut.
      Exec("PRAGMA journal_size_limit=67108864");
      Migrate();
    } catch (...) {
      statements_.clear();
      for (auto& s : holderLookups_) s.reset();
      sqlite3_close(db_);
      db_ = nullptr;
      throw;
    }
  }
  ~SqliteDatabase() override {
    // Every statement must be finalised before the close, because sqlite3_close refuses a
    // connection that still has some. The members' own destructors would run only after this body.
    statements_.clear();
    for (auto& s : holderLookups_) s.reset();
    if (db_) sqlite3_close(db_);
  }

  const char* Kind() const override { return "sqlite"; }

  void Begin() override {
    // Drops ids left by a transaction that was rolled back, so Commit returns only those of this
    // one.
    decisionIds_.clear();
    Get("BEGIN IMMEDIATE").Run();
  }
  // BEGIN IMMEDIATE already holds the one write lock of the file.
  bool LocksValues() const override { return false; }
  void LockValues(const std::vector<ValueLock>&) override {}
  std::vector<std::uint64_t> Commit() override {
    try {
      Get("COMMIT").Run();
    } catch (const StoreFailure& f) {
      // Kind and message are kept; only commitUnknown is set, as the failure came from the commit
      // itself.
      throw StoreFailure(f.kind(), f.what(), true);
    }
    return std::move(decisionIds_);
  }
  void Rollback() noexcept override {
    // Autocommit is on when no transaction is open, for instance after SQLite rolled back by
    // itself on an error; ROLLBACK would then fail. The result is dropped and Exec is avoided,
    // since nothing may be thrown from here.
    if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }

  // Rows come back tagged with the key's place in `keys`. A key without a row yields nothing and
  // keeps its default: with keys A, B, C and no row for B, out[1] stays at 0 holders and no
  // stations.
  std::vector<ValueHolders> Holders(const std::vector<std::int64_t>& keys, std::size_t limit) override {
    // The key count also indexes holderLookups_, so a larger one must stop here.
    if (keys.size() > kMaxHolderKeys) throw StoreFailure(FailureKind::kGone, "sqlite: too many values at once");
    std::vector<ValueHolders> out(keys.size());
    if (keys.empty()) return out;
    std::vector<std::size_t> unlisted;
    {
      Statement& s = HolderLookup(keys.size());
      Using u(s);
      for (std::size_t i = 0; i < keys.size(); ++i) s.Bind(static_cast<int>(i) + 1, keys[i]);
      while (s.Step()) {
        const auto i = static_cast<std::size_t>(s.Int(0));
        if (i >= keys.size()) continue;
        HolderRow row = ReadHolderRow(s, 1, limit);
        out[i].holders = row.holders;
        // Past the limit only the count is reported.
        if (row.holders == 0 || row.holders > limit) continue;
        if (row.ids) {
          out[i].stations = std::move(*row.ids);
        } else {
          // Few enough for the caller, but the row keeps no list; the ids are read from
          // station_values once this statement is reset.
          unlisted.push_back(i);
        }
      }
    }
    for (std::size_t i : unlisted) out[i].stations = AllHolders(keys[i]);
    return out;
  }

  std::optional<StationRecord> LoadStation(StationId id) override {
    Statement& s = Get("SELECT id, reports, identifier_values, counter_state FROM stations WHERE id = ?1");
    Using u(s);
    s.Bind(1, id);
    if (!s.Step()) return std::nullopt;
    return ReadStationRow(s);
  }

  // r.id is ignored; the database chooses the id and it is returned.
  StationId InsertStation(const StationRecord& r) override {
    Statement& s = Get("INSERT INTO stations (reports, identifier_values, counter_state) VALUES (?1, ?2, ?3)");
    Using u(s);
    s.Bind(1, static_cast<std::int64_t>(r.reports)).Bind(2, r.values).Bind(3, r.counterState);
    s.Run();
    return InsertedId();
  }

  void UpdateStation(const StationRecord& r) override {
    Statement& s = Get("UPDATE stations SET reports = ?2, identifier_values = ?3, counter_state = ?4 WHERE id = ?1");
    Using u(s);
    s.Bind(1, r.id).Bind(2, static_cast<std::int64_t>(r.reports)).Bind(3, r.values).Bind(4, r.counterState);
    s.Run();
  }

  void AddValue(std::int64_t key, StationId station) override {
    // A pair that is already there changes no row, and the early return keeps the count from
    // rising twice for one station.
    if (!ChangePair(Get("INSERT INTO station_values (value_key, station_id) VALUES (?1, ?2) ON CONFLICT DO NOTHING"),
                    key, station)) {
      return;
    }
    // One statement: the count goes up, and the id joins the list while
    // the list is kept.
    Statement& h = Get(
        "INSERT INTO value_holders (value_key, holders, stations) VALUES (?1, 1, ?2)"
        " ON CONFLICT (value_key) DO UPDATE SET holders = value_holders.holders + 1,"
        " stations = CASE WHEN value_holders.stations IS NOT NULL AND value_holders.holders < ?3"
        " THEN CASE WHEN value_holders.stations = '' THEN excluded.stations"
        " ELSE value_holders.stations || ',' || excluded.stations END END");
    Using uh(h);
    // In the update, value_holders.holders is the count before this station. At kInlineHolders - 1
    // the id is still appended, which fills the list; at kInlineHolders the outer CASE has no ELSE
    // and gives NULL, so the list is dropped and only the count goes on.
    h.Bind(1, key).Bind(2, std::to_string(station)).Bind(3, static_cast<std::int64_t>(kInlineHolders));
    h.Run();
  }

  void RemoveValue(std::int64_t key, StationId station) override {
    // The pair goes first, so that AllHolders below no longer finds this station. A pair that was
    // not there leaves the summary alone.
    if (!ChangePair(Get("DELETE FROM station_values WHERE value_key = ?1 AND station_id = ?2"), key, station)) return;
    HolderRow row = ReadHolders(key);
    // The count is unsigned; taking one from 0 would wrap to a huge number.
    if (row.holders > 0) --row.holders;
    if (row.ids) {
      row.ids->erase(std::remove(row.ids->begin(), row.ids->end(), station), row.ids->end());
    } else if (row.holders <= kInlineHolders) {
      // The count has fallen back to where a list is kept: from kInlineHolders + 1 to
      // kInlineHolders, the list is rebuilt from station_values.
      row.ids = AllHolders(key);
    }
    // The row is written back even at 0 holders; a later AddValue then updates it instead of
    // inserting.
    WriteHolders(key, row);
  }

  // counter_n, content and branch, the row's first three columns.
  static CounterRecord ReadCounterRow(const Statement& s) {
    CounterRecord r;
    r.n = static_cast<std::uint32_t>(s.Int(0));
    // SQLite integers are signed, so a content above the signed range is stored as a negative
    // number and cast back here: 2^64 - 1 is kept as -1.
    r.content = static_cast<std::uint64_t>(s.Int(1));
    r.branch = static_cast<std::uint32_t>(s.Int(2));
    return r;
  }

  std::optional<CounterRecord> FindCounter(StationId station, std::int32_t counter) override {
    Statement& s = Get(
        "SELECT counter_n, content, branch FROM decisions WHERE station_id = ?1 AND counter_value = ?2"
        " AND counter_n IS NOT NULL ORDER BY id LIMIT 1");
    Using u(s);
    s.Bind(1, station).Bind(2, static_cast<std::int64_t>(counter));
    if (!s.Step()) return std::nullopt;
    return ReadCounterRow(s);
  }

  std::optional<CounterRecord> FindSentReport(StationId station, std::int32_t counter, std::uint64_t content) override {
    // Uncertain decisions have no station (NULL), which "=" never matches.
    Statement& s = Get(station
                           ? "SELECT counter_n, content, branch FROM decisions WHERE station_id = ?1"
                             " AND counter_value = ?2 AND content = ?3 AND counter_n IS NOT NULL ORDER BY id LIMIT 1"
                           : "SELECT coalesce(counter_n, 0), content, branch FROM decisions WHERE station_id IS NULL"
                             " AND ?1 = 0 AND counter_value = ?2 AND content = ?3 ORDER BY id LIMIT 1");
    Using u(s);
    // Both texts take the same three parameters, so one set of bindings serves either.
    s.Bind(1, station).Bind(2, static_cast<std::int64_t>(counter)).Bind(3, static_cast<std::int64_t>(content));
    if (!s.Step()) return std::nullopt;
    return ReadCounterRow(s);
  }

  void InsertDecision(const DecisionRecord& d, const DecisionKey* key) override {
    {
      Statement& s = Get(
        "INSERT INTO decisions (station_id, decision, score, verdict, counter_n, counter_value, content, branch,"
        " station_time, detail) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
      Using u(s);
      // Station 0 is stored as NULL, which is what FindSentReport looks for when asked about
      // station 0.
      if (d.station) s.Bind(1, d.station); else s.BindNull(1);
      s.Bind(2, d.decision).Bind(3, d.score).Bind(4, d.verdict);
      if (d.n) s.Bind(5, static_cast<std::int64_t>(*d.n)); else s.BindNull(5);
      if (d.counter) s.Bind(6, static_cast<std::int64_t>(*d.counter)); else s.BindNull(6);
      s.Bind(7, static_cast<std::int64_t>(d.content)).Bind(8, static_cast<std::int64_t>(d.branch));
      s.Bind(9, d.stationTime).Bind(10, d.detail);
      s.Run();
    }
    // Read before the key's insert below, which could replace the connection's last rowid.
    const auto id = static_cast<std::uint64_t>(InsertedId());
    if (key) {
      Statement& s = Get("INSERT INTO idempotency_keys (key, report_digest, decision_id, answer) VALUES (?1, ?2, ?3, ?4)");
      Using u(s);
      s.Bind(1, key->key).Bind(2, key->reportDigest).Bind(3, static_cast<std::int64_t>(id)).Bind(4, d.detail);
      s.Run();
    }
    // Added only after both inserts succeeded; Commit hands the ids out in this order.
    decisionIds_.push_back(id);
  }

  std::vector<StationRecord> ListStations(StationId after, std::size_t limit) override {
    Statement& s = Get(
        "SELECT id, reports, identifier_values, counter_state,"
        " (SELECT MIN(id) FROM decisions WHERE station_id = stations.id),"
        " (SELECT MAX(id) FROM decisions WHERE station_id = stations.id)"
        " FROM stations WHERE id > ?1 ORDER BY id LIMIT ?2");
    Using u(s);
    // Pages by id: pass the last id received as `after` to get the next page.
    s.Bind(1, after).Bind(2, static_cast<std::int64_t>(limit));
    std::vector<StationRecord> out;
    while (s.Step()) {
      StationRecord r = ReadStationRow(s);
      // A station without decisions has NULL here, which reads as 0. LoadStation does not fill
      // these two fields.
      r.firstDecision = static_cast<std::uint64_t>(s.Int(4));
      r.lastDecision = static_cast<std::uint64_t>(s.Int(5));
      out.push_back(std::move(r));
    }
    return out;
  }

  std::vector<DecisionRecord> History(StationId station, std::size_t limit) override {
    Statement& s = Get(
        "SELECT id, decision, score, verdict, counter_n, counter_value, content, branch, station_time, detail"
        " FROM decisions WHERE station_id = ?1 ORDER BY id LIMIT ?2");
    Using u(s);
    s.Bind(1, station).Bind(2, static_cast<std::int64_t>(limit));
    std::vector<DecisionRecord> out;
    while (s.Step()) {
      DecisionRecord d;
      d.id = static_cast<std::uint64_t>(s.Int(0));
      d.station = station;
      d.decision = s.Text(1);
      d.score = s.Real(2);
      d.verdict = s.Text(3);
      // NULL must be tested for, since Int would turn it into 0, a value a real counter can have.
      if (!s.IsNull(4)) d.n = static_cast<std::uint32_t>(s.Int(4));
      if (!s.IsNull(5)) d.counter = static_cast<std::int32_t>(s.Int(5));
      d.content = static_cast<std::uint64_t>(s.Int(6));
      d.branch = static_cast<std::uint32_t>(s.Int(7));
      d.stationTime = s.Text(8);
      d.detail = s.Text(9);
      out.push_back(std::move(d));
    }
    return out;
  }

  std::uint64_t StationCount() override {
    Statement& s = Get("SELECT COUNT(*) FROM stations");
    Using u(s);
    return s.Step() ? static_cast<std::uint64_t>(s.Int(0)) : 0;
  }

  std::optional<IdempotencyRecord> FindIdempotencyKey(std::string_view key) override {
    Statement& s = Get("SELECT report_digest, decision_id, answer FROM idempotency_keys WHERE key = ?1");
    Using u(s);
    s.Bind(1, key);
    if (!s.Step()) return std::nullopt;
    IdempotencyRecord r;
    r.reportDigest = s.Text(0);
    r.decisionId = static_cast<std::uint64_t>(s.Int(1));
    r.answer = s.Text(2);
    return r;
  }


 private:
  // The default is a value nobody holds, with a known, empty list. ids without a value means the
  // list is not kept or is over the limit, never that it is empty.
  struct HolderRow {
    std::uint64_t holders = 0;
    std::optional<std::vector<std::int64_t>> ids = std::vector<std::int64_t>();
  };

  // A missing row gives the default HolderRow, so RemoveValue needs no separate case.
  HolderRow ReadHolders(std::int64_t key) {
    Statement& s = HolderLookup(1);
    Using u(s);
    s.Bind(1, key);
    return s.Step() ? ReadHolderRow(s, 1, kInlineHolders) : HolderRow{};
  }

  // A value_holders row from column `first` on (holders, stations); the
  // ids only while at most `limit` hold the value.
  static HolderRow ReadHolderRow(const Statement& s, int first, std::uint64_t limit) {
    HolderRow row;
    row.holders = static_cast<std::uint64_t>(s.Int(first));
    // The count is tested first, so a list too long for the caller is not parsed.
    if (row.holders > limit || s.IsNull(first + 1)) {
      row.ids = std::nullopt;
    } else {
      row.ids = ParseHolderList(s.Text(first + 1));
    }
    return row;
  }

  // One statement for the rows of `count` values, each row led by the
  // value's place: one run in place of one a value, and no temporary index
  // as an IN list or a joined VALUES list would build.
  Statement& HolderLookup(std::size_t count) {
    // One statement is kept for each number of keys, since the text depends on nothing else.
    std::unique_ptr<Statement>& slot = holderLookups_[count];
    if (!slot) {
      std::string sql;
      for (std::size_t i = 0; i < count; ++i) {
        if (i) sql += " UNION ALL ";
        // Places count from 0 and parameters from 1: for two keys the text selects 0 with ?1 and 1
        // with ?2, joined by UNION ALL.
        sql += "SELECT " + std::to_string(i) + ", holders, stations FROM value_holders WHERE value_key = ?" +
               std::to_string(i + 1);
      }
      slot = std::make_unique<Statement>(db_, sql.c_str());
    }
    return *slot;
  }

  void WriteHolders(std::int64_t key, const HolderRow& row) {
    Statement& s = Get(
        "INSERT INTO value_holders (value_key, holders, stations) VALUES (?1, ?2, ?3)"
        " ON CONFLICT (value_key) DO UPDATE SET holders = excluded.holders, stations = excluded.stations");
    Using u(s);
    s.Bind(1, key).Bind(2, static_cast<std::int64_t>(row.holders));
    // NULL marks a list that is not kept; Holders and RemoveValue then go to AllHolders when they
    // need the ids.
    if (row.ids) s.Bind(3, FormatHolderList(*row.ids)); else s.BindNull(3);
    s.Run();
  }

  // Runs a statement on a (value, station) pair; true when it changed a row.
  bool ChangePair(Statement& s, std::int64_t key, StationId station) {
    Using u(s);
    s.Bind(1, key).Bind(2, station);
    s.Run();
    // Counts the rows of the latest insert, update or delete on the connection, so it must be read
    // before another one runs.
    return sqlite3_changes(db_) > 0;
  }

  // A stations row as (id, reports, identifier_values, counter_state).
  static StationRecord ReadStationRow(const Statement& s) {
    StationRecord r;
    r.id = s.Int(0);
    r.reports = static_cast<std::uint64_t>(s.Int(1));
    r.values = s.Text(2);
    r.counterState = s.Text(3);
    return r;
  }

  // The id of the row the last insert made. An insert's RETURNING clause
  // would hold its row in a temporary table until the statement ends.
  std::int64_t InsertedId() const { return sqlite3_last_insert_rowid(db_); }

  // Reads the pairs themselves, from which the lists in value_holders can be rebuilt at any time.
  std::vector<std::int64_t> AllHolders(std::int64_t key) {
    Statement& s = Get("SELECT station_id FROM station_values WHERE value_key = ?1 ORDER BY station_id");
    Using u(s);
    s.Bind(1, key);
    std::vector<std::int64_t> ids;
    while (s.Step()) ids.push_back(s.Int(0));
    return ids;
  }

  // For statements run once, outside the cache. The message is SQLite's allocation, so it is
  // copied and freed before the throw; kinds are chosen as in Throw.
  void Exec(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
      const std::string text = message ? message : sqlite3_errstr(rc);
      sqlite3_free(message);
      const int primary = rc & 0xFF;
      FailureKind kind = FailureKind::kGone;
      if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) kind = FailureKind::kBusy;
      if (primary == SQLITE_FULL) kind = FailureKind::kFull;
      throw StoreFailure(kind, std::string("sqlite: ") + text);
    }
  }

  // Prepares a text at its first use and reuses it afterwards. Pass literals only: a text built at
  // run time could share its address with an earlier one and get the wrong statement, which is why
  // HolderLookup has its own slots.
  Statement& Get(const char* sql) {
    auto it = statements_.find(sql);
    if (it == statements_.end()) it = statements_.emplace(sql, std::make_unique<Statement>(db_, sql)).first;
    return *it->second;
  }

  void Migrate() {
    // The write lock is taken before the version is read, so two processes opening the same new
    // file cannot both run the migrations.
    Exec("BEGIN IMMEDIATE");
    try {
      Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
      int version = 0;
      {
        // MAX over an empty table gives one row holding NULL, which leaves version 0. The block
        // finalises the statement before the migrations change tables.
        Statement s(db_, "SELECT MAX(version) FROM schema_version");
        if (s.Step() && !s.IsNull(0)) version = static_cast<int>(s.Int(0));
      }
      if (version > LatestSchemaVersion()) {
        throw StoreFailure(FailureKind::kGone, "sqlite: the store is of a newer schema (" + std::to_string(version) +
                                                   ") than this program knows");
      }
      // A store at version 2 with 4 as the latest runs the statements of 3, records 3, then does
      // the same for 4. All of it is one transaction, so a failure leaves the store at 2.
      for (int v = version + 1; v <= LatestSchemaVersion(); ++v) {
        for (const std::string& sql : MigrationStatements(Dialect::kSqlite, v)) Exec(sql.c_str());
        Statement s(db_, "INSERT INTO schema_version (version) VALUES (?1)");
        s.Bind(1, static_cast<std::int64_t>(v));
        s.Run();
      }
      Exec("COMMIT");
    } catch (...) {
      Rollback();
      throw;
    }
  }

  // Owned by this object; null once closed.
  sqlite3* db_ = nullptr;
  // By the address of the statement's text: every text is a literal.
  std::unordered_map<const char*, std::unique_ptr<Statement>> statements_;
  // Indexed by the number of keys. Slot 0 stays empty, because Holders returns early without keys.
  std::unique_ptr<Statement> holderLookups_[kMaxHolderKeys + 1];
  // The decisions of the open transaction.
  std::vector<std::uint64_t> decisionIds_;
};

}  // namespace

// The store returned is already migrated; a failure to open or migrate it is thrown as
// StoreFailure.
std::unique_ptr<Database> OpenSqliteDatabase(const SqliteOptions& options) {
  return std::make_unique<SqliteDatabase>(options);
}

}  // namespace Vurn::Store
