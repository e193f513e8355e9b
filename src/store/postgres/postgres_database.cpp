// PostgreSQL behind the storage interface: one connection, statements
// prepared on first use, every value passed as a parameter.
//
// The connection runs in libpq's pipeline mode: a statement whose answer
// the decision does not need before its next step (the transaction's
// BEGIN, the value locks, the station's update, the decision) is queued,
// and sent with the next statement whose answer is needed, or with the
// COMMIT, in one round trip. The server runs them in the order sent, and
// the first that fails makes it skip the rest up to the sync, so a
// failure shows at the next answer waited for: the decision's Rollback
// follows as before.
#include "store/postgres/postgres_database.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "store/holder_list.h"
#include "store/schema.h"

namespace Vurn::Store {
namespace {

// Migrations of processes that open one database at once run one by one.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7652061339475423001)";

std::string FirstLine(const char* text) {
  std::string s = text ? text : "";
  const std::size_t nl = s.find('\n');
  if (nl != std::string::npos) s.resize(nl);
  return s;
}

FailureKind KindOf(const char* sqlstate) {
  if (!sqlstate) return FailureKind::kGone;
  const std::string s = sqlstate;
  if (s == "40001" || s == "40P01") return FailureKind::kRetry;
  if (s.compare(0, 2, "53") == 0) return FailureKind::kFull;  // insufficient resources: disk full, memory, connections
  if (s == "55P03" || s == "57014") return FailureKind::kBusy;  // lock not available, statement timeout
  return FailureKind::kGone;
}

class Result {
 public:
  explicit Result(PGresult* r) : r_(r) {}
  ~Result() { PQclear(r_); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  int Rows() const { return PQntuples(r_); }
  bool IsNull(int row, int col) const { return PQgetisnull(r_, row, col) != 0; }
  std::string Text(int row, int col) const {
    return std::string(PQgetvalue(r_, row, col), static_cast<std::size_t>(PQgetlength(r_, row, col)));
  }
  std::int64_t Int(int row, int col) const { return std::strtoll(PQgetvalue(r_, row, col), nullptr, 10); }
  std::uint64_t Count(int row, int col) const { return static_cast<std::uint64_t>(Int(row, col)); }
  // 0 for NULL.
  std::uint64_t CountOrZero(int row, int col) const { return IsNull(row, col) ? 0 : Count(row, col); }
  double Real(int row, int col) const { return std::strtod(PQgetvalue(r_, row, col), nullptr); }
  PGresult* raw() const { return r_; }

 private:
  PGresult* r_;
};

// Parameters as texts; a null one is SQL NULL.
class Params {
 public:
  Params& Add(std::string_view v) {
    texts_.emplace_back(v);
    null_.push_back(false);
    return *this;
  }
  Params& Add(std::int64_t v) { return Add(std::to_string(v)); }
  Params& Add(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return Add(std::string_view(text));
  }
  Params& Null() {
    texts_.emplace_back();
    null_.push_back(true);
    return *this;
  }
  int Count() const { return static_cast<int>(texts_.size()); }
  std::vector<const char*> Values() const {
    std::vector<const char*> v;
    for (std::size_t i = 0; i < texts_.size(); ++i) v.push_back(null_[i] ? nullptr : texts_[i].c_str());
    return v;
  }
  std::vector<int> Lengths() const {
    std::vector<int> v;
    for (const std::string& t : texts_) v.push_back(static_cast<int>(t.size()));
    return v;
  }

 private:
  std::vector<std::string> texts_;
  std::vector<bool> null_;
};

PGresult* Raw(const Result& r) { return r.raw(); }

// "{1,2,3}": keys as one bigint[] parameter.
std::string ArrayText(const std::vector<std::int64_t>& keys) {
  std::string array = "{";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i) array += ',';
    array += std::to_string(keys[i]);
  }
  return array + '}';
}

// A station's columns from `first` on: id, reports, identifier_values,
// counter_state.
StationRecord StationAt(const Result& r, int row, int first) {
  StationRecord s;
  s.id = r.Int(row, first);
  s.reports = r.Count(row, first + 1);
  s.values = r.Text(row, first + 2);
  s.counterState = r.Text(row, first + 3);
  return s;
}

// Holders a value gains without its write lock go to one of this many rows
// beside its own, picked by station, so that new stations of one widely
// held value do not queue on one row.
constexpr std::int64_t kHolderShards = 16;

class PostgresDatabase final : public Database {
 public:
  explicit PostgresDatabase(const std::string& uri) : uri_(uri) {
    Connect();
    Migrate();
  }
  ~PostgresDatabase() override { PQfinish(conn_); }

  const char* Kind() const override { return "postgresql"; }

  void Begin() override {
    // A connection the server dropped (a restart, a network cut), or one
    // whose pipeline was left in a state not known, is made again here,
    // between transactions, so a long-running process goes on once the
    // server is back.
    if (broken_ || PQstatus(conn_) != CONNECTION_OK) Connect();
    exclusive_.clear();
    decisionIds_.clear();
    QueueOnce("begin", "BEGIN ISOLATION LEVEL READ COMMITTED");
  }
  bool LocksValues() const override { return true; }
  // One statement for all: unnest gives the keys in the order passed (the
  // caller's sorted order), and each is locked as it comes.
  void LockValues(const std::vector<ValueLock>& locks) override {
    if (locks.empty()) return;
    std::vector<std::int64_t> keys;
    std::string modes = "{";
    for (std::size_t i = 0; i < locks.size(); ++i) {
      keys.push_back(locks[i].key);
      modes += i ? "," : "";
      modes += locks[i].exclusive ? 't' : 'f';
    }
    modes += '}';
    // Nothing to read but a failure, which the next answer brings.
    Queue("lock_values",
          "SELECT CASE WHEN x THEN pg_advisory_xact_lock(k) ELSE pg_advisory_xact_lock_shared(k) END"
          " FROM unnest($1::bigint[], $2::boolean[]) WITH ORDINALITY AS t(k, x, o) ORDER BY o",
          Params().Add(ArrayText(keys)).Add(modes));
    for (const ValueLock& l : locks) {
      if (l.exclusive) exclusive_.insert(l.key);
    }
  }
  bool TryLockValues(const std::vector<std::int64_t>& keys) override {
    if (keys.empty()) return true;
    // A key this transaction alone holds to read is raised to write; one
    // another holds fails the call, and the caller's rollback lets go of
    // those taken.
    Result r(Run("try_lock_values",
                 "SELECT bool_and(pg_try_advisory_xact_lock(k)) FROM unnest($1::bigint[]) WITH ORDINALITY AS t(k, o)",
                 Params().Add(ArrayText(keys))));
    const bool all = r.Rows() == 1 && r.Text(0, 0) == "t";
    if (all) exclusive_.insert(keys.begin(), keys.end());
    return all;
  }
  // The writes queued and the COMMIT in one round trip.
  std::vector<std::uint64_t> Commit() override {
    try {
      QueueOnce("commit", "COMMIT");
    } catch (const StoreFailure& f) {
      // A connection that broke while the pipeline went out may have
      // carried the COMMIT all the same.
      throw StoreFailure(f.kind(), f.what(), true);
    }
    PQclear(Await(true));
    return std::move(decisionIds_);
  }
  void Rollback() noexcept override {
    if (!conn_ || broken_ || PQstatus(conn_) != CONNECTION_OK) return;
    try {
      // What is queued runs first (and is undone with the rest).
      if (!pending_.empty()) PQclear(Await(false));
    } catch (const StoreFailure&) {
    }
    try {
      if (!broken_ && PQtransactionStatus(conn_) != PQTRANS_IDLE) {
        QueueOnce("rollback", "ROLLBACK");
        PQclear(Await(false));
      }
    } catch (const StoreFailure&) {
      broken_ = true;  // made again at the next Begin
    }
  }

  std::vector<ValueHolders> Holders(const std::vector<std::int64_t>& keys, std::size_t limit) override {
    std::vector<ValueHolders> out(keys.size());
    std::vector<std::size_t> unlisted;
    {
      // A value's list names only the holders counted in its own row, so
      // it stands for all of them only while no shard row adds more.
      Result r(Run("holders",
                   "SELECT k.o, h.holders, h.stations, (SELECT SUM(holders) FROM value_holder_shards s"
                   " WHERE s.value_key = k.key) FROM unnest($1::bigint[]) WITH ORDINALITY AS k(key, o)"
                   " LEFT JOIN value_holders h ON h.value_key = k.key",
                   Params().Add(ArrayText(keys))));
      for (int row = 0; row < r.Rows(); ++row) {
        const std::size_t i = static_cast<std::size_t>(r.Int(row, 0) - 1);
        if (i >= keys.size()) continue;
        const bool sharded = !r.IsNull(row, 3);
        out[i].holders = r.CountOrZero(row, 1) + r.CountOrZero(row, 3);
        if (out[i].holders == 0 || out[i].holders > limit) continue;
        std::optional<std::vector<std::int64_t>> ids;
        if (!sharded && !r.IsNull(row, 2)) ids = ParseHolderList(r.Text(row, 2));
        if (ids) {
          out[i].stations = std::move(*ids);
        } else {
          unlisted.push_back(i);
        }
      }
    }
    for (std::size_t i : unlisted) out[i].stations = AllHolders(keys[i]);
    return out;
  }

  std::optional<StationRecord> LoadStation(StationId id) override {
    Result r(Run("load", "SELECT id, reports, identifier_values, counter_state FROM stations WHERE id = $1 FOR UPDATE",
                 Params().Add(id)));
    if (r.Rows() == 0) return std::nullopt;
    return StationAt(r, 0, 0);
  }

  // One statement: the rows are sorted before they are locked (the lock
  // step runs above the sort), so they are locked in id order as one
  // LoadStation after the other would.
  std::vector<StationRecord> LoadStations(const std::vector<StationId>& sorted) override {
    std::vector<StationRecord> out;
    if (sorted.empty()) return out;
    Result r(Run("load_stations",
                 "SELECT id, reports, identifier_values, counter_state FROM stations WHERE id = ANY ($1::bigint[])"
                 " ORDER BY id FOR UPDATE",
                 Params().Add(ArrayText(sorted))));
    for (int i = 0; i < r.Rows(); ++i) out.push_back(StationAt(r, i, 0));
    return out;
  }

  StationId InsertStation(const StationRecord& s) override {
    Result r(Run("insert_station",
                 "INSERT INTO stations (reports, identifier_values, counter_state) VALUES ($1, $2, $3) RETURNING id",
                 Params().Add(static_cast<std::int64_t>(s.reports)).Add(s.values).Add(s.counterState)));
    return r.Int(0, 0);
  }

  void UpdateStation(const StationRecord& s) override {
    Queue("update_station", "UPDATE stations SET reports = $2, identifier_values = $3, counter_state = $4 WHERE id = $1",
          Params().Add(s.id).Add(static_cast<std::int64_t>(s.reports)).Add(s.values).Add(s.counterState));
  }

  void AddValue(std::int64_t key, StationId station) override { AddValues({key}, station); }

  // One statement for all: the pairs the station did not hold yet, then
  // for each its value's count up. A value locked to write counts in its
  // own row, with the id joining the list while the list is kept; one
  // locked only to read (others add holders to it now too) counts in the
  // shard row of the station, so that they do not wait on one another.
  void AddValues(const std::vector<std::int64_t>& sorted, StationId station) override {
    std::vector<std::int64_t> locked;
    for (std::int64_t key : sorted) {
      if (exclusive_.count(key)) locked.push_back(key);
    }
    Queue("add_values",
                 "WITH pairs AS (INSERT INTO station_values (value_key, station_id)"
                 "   SELECT k, $2 FROM unnest($1::bigint[]) AS t (k) ON CONFLICT DO NOTHING RETURNING value_key),"
                 " kept AS (INSERT INTO value_holders (value_key, holders, stations)"
                 "   SELECT value_key, 1, $3 FROM pairs WHERE value_key = ANY ($4::bigint[])"
                 "   ON CONFLICT (value_key) DO UPDATE SET holders = value_holders.holders + 1,"
                 "   stations = CASE WHEN value_holders.stations IS NOT NULL AND value_holders.holders < $6"
                 "   THEN CASE WHEN value_holders.stations = '' THEN excluded.stations"
                 "   ELSE value_holders.stations || ',' || excluded.stations END END RETURNING 1),"
                 " spread AS (INSERT INTO value_holder_shards (value_key, shard, holders)"
                 "   SELECT value_key, $5, 1 FROM pairs WHERE NOT (value_key = ANY ($4::bigint[]))"
                 "   ON CONFLICT (value_key, shard) DO UPDATE SET holders = value_holder_shards.holders + 1 RETURNING 1)"
                 " SELECT (SELECT COUNT(*) FROM kept) + (SELECT COUNT(*) FROM spread)",
                 Params()
                     .Add(ArrayText(sorted))
                     .Add(station)
                     .Add(std::to_string(station))
                     .Add(ArrayText(locked))
                     .Add(1 + station % kHolderShards)
                     .Add(static_cast<std::int64_t>(kInlineHolders)));
  }

  void RemoveValue(std::int64_t key, StationId station) override {
    {
      Result r(Run("remove_value", "DELETE FROM station_values WHERE value_key = $1 AND station_id = $2",
                   Params().Add(key).Add(station)));
      if (std::strcmp(PQcmdTuples(Raw(r)), "1") != 0) return;
    }
    HolderRow row = TakeHolders(key);
    if (row.holders > 0) --row.holders;
    if (row.ids) {
      row.ids->erase(std::remove(row.ids->begin(), row.ids->end(), station), row.ids->end());
    } else if (row.holders <= kInlineHolders) {
      row.ids = AllHolders(key);
    }
    WriteHolders(key, row);
  }

  // counter_n, content and branch from column first on.
  static CounterRecord ReadCounterRow(const Result& r, int row, int first) {
    CounterRecord c;
    c.n = static_cast<std::uint32_t>(r.Int(row, first));
    c.content = r.Count(row, first + 1);
    c.branch = static_cast<std::uint32_t>(r.Int(row, first + 2));
    return c;
  }

  std::optional<CounterRecord> FindCounter(StationId station, std::int32_t counter) override {
    Result r(Run("find_counter",
                 "SELECT counter_n, content, branch FROM decisions WHERE station_id = $1 AND counter_value = $2"
                 " AND counter_n IS NOT NULL ORDER BY id LIMIT 1",
                 Params().Add(station).Add(static_cast<std::int64_t>(counter))));
    if (r.Rows() == 0) return std::nullopt;
    return ReadCounterRow(r, 0, 0);
  }

  std::optional<CounterRecord> FindSentReport(StationId station, std::int32_t counter, std::uint64_t content) override {
    // Uncertain decisions have no station (NULL), which "=" never matches.
    Result r(Run(station ? "find_sent_report" : "find_sent_report_uncertain",
                 station ? "SELECT counter_n, content, branch FROM decisions WHERE station_id = $1"
                           " AND counter_value = $2 AND content = $3 AND counter_n IS NOT NULL ORDER BY id LIMIT 1"
                         : "SELECT coalesce(counter_n, 0), content, branch FROM decisions WHERE station_id IS NULL"
                           " AND $1 = 0 AND counter_value = $2 AND content = $3 ORDER BY id LIMIT 1",
                 Params().Add(station).Add(static_cast<std::int64_t>(counter)).Add(static_cast<std::int64_t>(content))));
    if (r.Rows() == 0) return std::nullopt;
    return ReadCounterRow(r, 0, 0);
  }

  // FindSentReport for several stations in one statement.
  std::vector<std::optional<CounterRecord>> FindSentReports(const std::vector<StationId>& stations,
                                                            std::int32_t counter, std::uint64_t content) override {
    std::vector<std::optional<CounterRecord>> out(stations.size());
    if (stations.empty()) return out;
    Result r(Run("find_sent_reports",
                 "SELECT s.o, d.counter_n, d.content, d.branch FROM unnest($1::bigint[]) WITH ORDINALITY AS s (id, o)"
                 " CROSS JOIN LATERAL (SELECT counter_n, content, branch FROM decisions WHERE station_id = s.id"
                 " AND counter_value = $2 AND content = $3 AND counter_n IS NOT NULL ORDER BY id LIMIT 1) AS d",
                 Params()
                     .Add(ArrayText(stations))
                     .Add(static_cast<std::int64_t>(counter))
                     .Add(static_cast<std::int64_t>(content))));
    for (int row = 0; row < r.Rows(); ++row) {
      const std::size_t i = static_cast<std::size_t>(r.Int(row, 0) - 1);
      if (i >= out.size()) continue;
      out[i] = ReadCounterRow(r, row, 1);
    }
    return out;
  }

  // Queued: its id is read with the next answer, at the latest the
  // COMMIT's. The key's row takes the id in the same statement.
  void InsertDecision(const DecisionRecord& d, const DecisionKey* key) override {
    Params p;
    if (d.station) p.Add(d.station); else p.Null();
    p.Add(d.decision).Add(d.score).Add(d.verdict);
    if (d.n) p.Add(static_cast<std::int64_t>(*d.n)); else p.Null();
    if (d.counter) p.Add(static_cast<std::int64_t>(*d.counter)); else p.Null();
    p.Add(static_cast<std::int64_t>(d.content)).Add(static_cast<std::int64_t>(d.branch)).Add(d.stationTime).Add(d.detail);
    if (!key) {
      Queue("insert_decision",
            "INSERT INTO decisions (station_id, decision, score, verdict, counter_n, counter_value, content,"
            " branch, station_time, detail) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) RETURNING id",
            p, true);
      return;
    }
    p.Add(key->key).Add(key->reportDigest);
    Queue("insert_keyed_decision",
          "WITH d AS (INSERT INTO decisions (station_id, decision, score, verdict, counter_n, counter_value,"
          " content, branch, station_time, detail) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10::text)"
          " RETURNING id),"
          " k AS (INSERT INTO idempotency_keys (key, report_digest, decision_id, answer)"
          " SELECT $11, $12, id, $10::text FROM d)"
          " SELECT id FROM d",
          p, true);
  }

  std::vector<StationRecord> ListStations(StationId after, std::size_t limit) override {
    Result r(Run("list_stations",
                 "SELECT id, reports, identifier_values, counter_state,"
                 " (SELECT MIN(id) FROM decisions WHERE station_id = stations.id),"
                 " (SELECT MAX(id) FROM decisions WHERE station_id = stations.id)"
                 " FROM stations WHERE id > $1 ORDER BY id LIMIT $2",
                 Params().Add(after).Add(static_cast<std::int64_t>(limit))));
    std::vector<StationRecord> out;
    for (int i = 0; i < r.Rows(); ++i) {
      StationRecord s = StationAt(r, i, 0);
      s.firstDecision = r.CountOrZero(i, 4);
      s.lastDecision = r.CountOrZero(i, 5);
      out.push_back(std::move(s));
    }
    return out;
  }

  std::vector<DecisionRecord> History(StationId station, std::size_t limit) override {
    Result r(Run("history",
                 "SELECT id, decision, score, verdict, counter_n, counter_value, content, branch, station_time, detail"
                 " FROM decisions WHERE station_id = $1 ORDER BY id LIMIT $2",
                 Params().Add(station).Add(static_cast<std::int64_t>(limit))));
    std::vector<DecisionRecord> out;
    for (int i = 0; i < r.Rows(); ++i) {
      DecisionRecord d;
      d.id = r.Count(i, 0);
      d.station = station;
      d.decision = r.Text(i, 1);
      d.score = r.Real(i, 2);
      d.verdict = r.Text(i, 3);
      if (!r.IsNull(i, 4)) d.n = static_cast<std::uint32_t>(r.Int(i, 4));
      if (!r.IsNull(i, 5)) d.counter = static_cast<std::int32_t>(r.Int(i, 5));
      d.content = r.Count(i, 6);
      d.branch = static_cast<std::uint32_t>(r.Int(i, 7));
      d.stationTime = r.Text(i, 8);
      d.detail = r.Text(i, 9);
      out.push_back(std::move(d));
    }
    return out;
  }

  std::uint64_t StationCount() override {
    Result r(Run("station_count", "SELECT COUNT(*) FROM stations", Params()));
    return r.Count(0, 0);
  }

  std::optional<IdempotencyRecord> FindIdempotencyKey(std::string_view key) override {
    Result r(Run("find_key", "SELECT report_digest, decision_id, answer FROM idempotency_keys WHERE key = $1",
                 Params().Add(key)));
    if (r.Rows() == 0) return std::nullopt;
    IdempotencyRecord k;
    k.reportDigest = r.Text(0, 0);
    k.decisionId = r.Count(0, 1);
    k.answer = r.Text(0, 2);
    return k;
  }

 private:
  struct HolderRow {
    std::uint64_t holders = 0;
    std::optional<std::vector<std::int64_t>> ids = std::vector<std::int64_t>();
  };

  // The value's row, locked for the transaction (its value's lock is held
  // too, but a row lock keeps the count right whatever a caller locked),
  // with the holders of its shard rows moved into it: the list then names
  // every holder again once rebuilt.
  HolderRow TakeHolders(std::int64_t key) {
    Result r(Run("take_holders",
                 "WITH moved AS (DELETE FROM value_holder_shards WHERE value_key = $1 RETURNING holders),"
                 " kept AS (SELECT holders, stations FROM value_holders WHERE value_key = $1 FOR UPDATE)"
                 " SELECT kept.holders, kept.stations, (SELECT SUM(holders) FROM moved)"
                 " FROM (VALUES (1)) AS one (x) LEFT JOIN kept ON true",
                 Params().Add(key)));
    HolderRow row;
    if (r.Rows() == 0) return row;
    row.holders = r.CountOrZero(0, 0) + r.CountOrZero(0, 2);
    if (!r.IsNull(0, 2) || (!r.IsNull(0, 0) && r.IsNull(0, 1))) {
      row.ids = std::nullopt;
    } else if (!r.IsNull(0, 1)) {
      row.ids = ParseHolderList(r.Text(0, 1));
    }
    return row;
  }

  void WriteHolders(std::int64_t key, const HolderRow& row) {
    Params p;
    p.Add(key).Add(static_cast<std::int64_t>(row.holders));
    if (row.ids) p.Add(FormatHolderList(*row.ids)); else p.Null();
    Queue("write_holders",
          "INSERT INTO value_holders (value_key, holders, stations) VALUES ($1, $2, $3)"
          " ON CONFLICT (value_key) DO UPDATE SET holders = excluded.holders, stations = excluded.stations",
          p);
  }

  std::vector<std::int64_t> AllHolders(std::int64_t key) {
    Result r(Run("all_holders", "SELECT station_id FROM station_values WHERE value_key = $1 ORDER BY station_id",
                 Params().Add(key)));
    std::vector<std::int64_t> ids;
    for (int i = 0; i < r.Rows(); ++i) ids.push_back(r.Int(i, 0));
    return ids;
  }

  void Connect() {
    PQfinish(conn_);
    conn_ = nullptr;
    prepared_.clear();
    pending_.clear();
    broken_ = false;
    conn_ = PQconnectdb(uri_.c_str());
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      const std::string message = conn_ ? FirstLine(PQerrorMessage(conn_)) : "out of memory";
      PQfinish(conn_);
      conn_ = nullptr;
      broken_ = true;
      throw StoreFailure(FailureKind::kGone, "postgresql: cannot connect: " + message);
    }
    if (PQenterPipelineMode(conn_) != 1) {
      broken_ = true;
      throw StoreFailure(FailureKind::kGone, "postgresql: cannot enter pipeline mode: " +
                                                 FirstLine(PQerrorMessage(conn_)));
    }
    Exec("SET client_min_messages = warning");
  }

  // Why the statement failed, as the failure the caller acts on.
  StoreFailure FailureOf(PGresult* res, const std::string& what, bool commitUnknown) {
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    FailureKind kind = PQstatus(conn_) != CONNECTION_OK ? FailureKind::kGone : KindOf(state);
    std::string message = FirstLine(res ? PQresultErrorMessage(res) : PQerrorMessage(conn_));
    if (message.empty()) message = FirstLine(PQerrorMessage(conn_));
    if (message.empty()) message = "no answer";
    return StoreFailure(kind, "postgresql: " + what + ": " + message, commitUnknown);
  }

  // A failure to send: what the server got of the pipeline is not known.
  [[noreturn]] void SendFailed(const char* what) {
    broken_ = true;
    pending_.clear();
    throw FailureOf(nullptr, what, false);
  }

  // Sends the statement, prepared on first use, without waiting for its
  // answer.
  void Queue(const char* name, const char* sql, const Params& params, bool decision = false) {
    if (broken_) throw StoreFailure(FailureKind::kGone, "postgresql: the connection is being made again");
    if (!prepared_.count(name)) {
      if (PQsendPrepare(conn_, name, sql, params.Count(), nullptr) != 1) SendFailed(name);
      pending_.push_back({name, false, true});
      prepared_.insert(name);
    }
    const std::vector<const char*> values = params.Values();
    const std::vector<int> lengths = params.Lengths();
    if (PQsendQueryPrepared(conn_, name, params.Count(), values.data(), lengths.data(), nullptr, 0) != 1) {
      SendFailed(name);
    }
    pending_.push_back({name, decision, false});
  }

  // Sends what is queued with a sync and reads every answer; returns the
  // last statement's. The first statement that failed is thrown (the
  // server skipped those after it). With `commit`, the last statement is
  // the COMMIT: a failure of its own, or no answer to it, leaves the
  // transaction's outcome unknown.
  PGresult* Await(bool commit) {
    std::vector<PendingStatement> sent;
    sent.swap(pending_);
    if (PQpipelineSync(conn_) != 1) {
      broken_ = true;
      throw FailureOf(nullptr, sent.empty() ? "sync" : sent.back().name, commit);
    }
    PGresult* last = nullptr;
    PGresult* failed = nullptr;
    std::size_t failedAt = 0;
    std::size_t at = 0;  // the statement whose answer comes next
    bool answered = false;  // a result of statement `at` was read
    bool synced = false;
    while (!synced) {
      PGresult* res = PQgetResult(conn_);
      if (!res) {
        if (answered) {
          answered = false;
          ++at;
          continue;
        }
        break;  // nothing more comes: the connection broke
      }
      const ExecStatusType st = PQresultStatus(res);
      if (st == PGRES_PIPELINE_SYNC) {
        PQclear(res);
        synced = true;
        break;
      }
      answered = true;
      if (at >= sent.size()) {  // not ours: the pipeline is out of step
        PQclear(res);
        continue;
      }
      if (st == PGRES_PIPELINE_ABORTED) {
        PQclear(res);
        continue;
      }
      if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        if (!failed) {
          failed = res;
          failedAt = at;
        } else {
          PQclear(res);
        }
        continue;
      }
      if (sent[at].prepare) sent[at].prepared = true;
      if (sent[at].decision && PQntuples(res) == 1) {
        decisionIds_.push_back(std::strtoull(PQgetvalue(res, 0, 0), nullptr, 10));
      }
      if (at + 1 == sent.size() && !sent[at].prepare) {
        PQclear(last);
        last = res;
      } else {
        PQclear(res);
      }
    }
    if (!synced) broken_ = true;
    if (failed || !synced) {
      PQclear(last);
      // A statement whose preparation the server skipped or refused is
      // prepared again when next used; one it prepared stays.
      for (const PendingStatement& p : sent) {
        if (p.prepare && !p.prepared) prepared_.erase(p.name);
      }
      // Only an error the server answered before the sync, for a statement
      // before the COMMIT, says the COMMIT did not run: when the connection
      // broke, libpq blames the first statement not yet read, which the
      // server may well have run, and the COMMIT after it.
      const bool unknown = commit && (!synced || !failed || failedAt + 1 == sent.size());
      const std::string what = failed ? sent[failedAt].name : sent.empty() ? "sync" : sent.back().name;
      StoreFailure failure = FailureOf(failed, failed && sent[failedAt].prepare ? "prepare" : what, unknown);
      PQclear(failed);
      throw failure;
    }
    if (!last) {
      broken_ = true;
      throw FailureOf(nullptr, sent.empty() ? "sync" : sent.back().name, commit);
    }
    return last;
  }

  // A statement not worth preparing (once a transaction or a migration),
  // without parameters, sent without waiting for its answer.
  void QueueOnce(const char* what, const char* sql) {
    if (broken_) throw StoreFailure(FailureKind::kGone, "postgresql: the connection is being made again");
    if (PQsendQueryParams(conn_, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) != 1) SendFailed(what);
    pending_.push_back({what, false, false});
  }

  void Exec(const char* sql) {
    QueueOnce("statement", sql);
    PQclear(Await(false));
  }

  PGresult* Run(const char* name, const char* sql, const Params& params) {
    Queue(name, sql, params);
    return Await(false);
  }

  void Migrate() {
    Exec("BEGIN");
    try {
      Exec(kMigrationLock);
      Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
      int version = 0;
      {
        Result r(Run("schema_version", "SELECT MAX(version) FROM schema_version", Params()));
        if (r.Rows() > 0 && !r.IsNull(0, 0)) version = static_cast<int>(r.Int(0, 0));
      }
      if (version > LatestSchemaVersion()) {
        throw StoreFailure(FailureKind::kGone, "postgresql: the store is of a newer schema (" +
                                                   std::to_string(version) + ") than this program knows");
      }
      for (int v = version + 1; v <= LatestSchemaVersion(); ++v) {
        for (const std::string& sql : MigrationStatements(Dialect::kPostgres, v)) Exec(sql.c_str());
        Result r(Run("set_version", "INSERT INTO schema_version (version) VALUES ($1)",
                     Params().Add(static_cast<std::int64_t>(v))));
      }
      Exec("COMMIT");
    } catch (...) {
      Rollback();
      throw;
    }
  }

  struct PendingStatement {
    std::string name;
    bool decision = false;  // answers a decision's id
    bool prepare = false;   // the statement's preparation
    bool prepared = false;  // which the server answered as done
  };

  std::string uri_;
  PGconn* conn_ = nullptr;
  std::unordered_set<std::string> prepared_;
  // Sent and not yet answered, in order.
  std::vector<PendingStatement> pending_;
  // Made again before the next transaction: what the server did of the
  // last pipeline is not known.
  bool broken_ = false;
  // The decisions of the open transaction, as answered.
  std::vector<std::uint64_t> decisionIds_;
  // The values this transaction holds locked to write.
  std::unordered_set<std::int64_t> exclusive_;
};

}  // namespace

std::unique_ptr<Database> OpenPostgresDatabase(const std::string& uri) {
  return std::make_unique<PostgresDatabase>(uri);
}

}  // namespace Vurn::Store
