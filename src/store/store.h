// The storage interface of recognition: what a decision reads and writes,
// behind which SQLite and PostgreSQL sit with one schema (schema.h).
//
// Every operation but Begin runs inside a transaction that Begin opened.
// Failures are thrown as StoreFailure with a status the caller can act on;
// the caller then calls Rollback and nothing of the transaction remains.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "vurn_recognition.h"

namespace Vurn::Store {

enum class FailureKind {
  kBusy,   // locked by another writer past the wait; try again
  kFull,   // no room left (disk, quota)
  kRetry,  // a serialisation failure or deadlock: the transaction may be run again
  kGone,   // the connection or file is gone, or any other failure
};

class StoreFailure : public std::runtime_error {
 public:
  StoreFailure(FailureKind kind, const std::string& message, bool commitUnknown = false)
      : std::runtime_error(message), kind_(kind), commitUnknown_(commitUnknown) {}
  FailureKind kind() const { return kind_; }
  // The failure came while committing and the database could not say
  // whether the transaction committed (the connection broke meanwhile). A
  // failure of any statement before the commit leaves this false: nothing
  // of the transaction stands.
  bool commitUnknown() const { return commitUnknown_; }

 private:
  FailureKind kind_;
  bool commitUnknown_;
};

using StationId = std::int64_t;

// A station's state as the recogniser keeps it; values and counterState are
// the recogniser's own packed texts, opaque to the store.
struct StationRecord {
  StationId id = 0;
  std::uint64_t reports = 0;
  std::uint64_t firstDecision = 0;
  std::uint64_t lastDecision = 0;
  std::string values;
  std::string counterState;
};

// One counter value a station has sent.
struct CounterRecord {
  std::uint32_t n = 0;
  std::uint64_t content = 0;
  std::uint32_t branch = 0;
};

// One decision as the history keeps it.
struct DecisionRecord {
  std::uint64_t id = 0;       // given by the store as the decision is recorded
  StationId station = 0;      // 0: none (uncertain)
  std::string decision;       // "matched", "new", "uncertain"
  double score = 0;
  std::string verdict;
  std::optional<std::uint32_t> n;
  std::optional<std::int32_t> counter;  // host record I
  std::uint64_t content = 0;
  std::uint32_t branch = 0;
  std::string stationTime;
  std::string detail;  // the decision's JSON
};

// One value of an indexed identifier: how many stations hold it now and,
// when at most `limit` do, which.
struct ValueHolders {
  std::uint64_t holders = 0;
  std::vector<StationId> stations;  // empty when holders > limit
};

// An idempotency key of the service: the report it came with and the
// decision recorded under it.
struct IdempotencyRecord {
  std::string reportDigest;
  std::uint64_t decisionId = 0;
  std::string answer;  // the decision's JSON
};

class Database : public Recognition::Store {
 public:
  ~Database() override = default;

  // Opens a transaction. Decisions are serialised per value: LockValues
  // takes, in one call, a lock on each key (the digest of an identifier
  // value; sorted, unique) until the transaction ends: shared where the
  // decision only reads the value's holders, exclusive where it may change
  // them. Readers of one value run side by side; a writer runs alone. Taken
  // all at once in one order, the locks of two decisions never wait on each
  // other in a circle. A holder added to a value locked only to read is
  // counted apart, so that decisions doing so at once do not queue on one
  // row: the caller does that only where one more holder changes nothing a
  // decision reads (a value more stations hold than any decision tells
  // apart), and removes holders only under the lock to write.
  // A store whose transactions already run one at a time (one writer of a
  // file) needs none: LocksValues says whether the locks are taken. The
  // locks may go to the database with the next call that answers
  // (Holders, say): they are held from then on, before anything it reads.
  struct ValueLock {
    std::int64_t key = 0;
    bool exclusive = false;
  };
  virtual void Begin() = 0;
  virtual bool LocksValues() const = 0;
  virtual void LockValues(const std::vector<ValueLock>& sorted) = 0;
  // Locks each key (sorted, unique) to write now if no other transaction
  // holds it, without waiting; false when one could not be taken (those
  // taken stay locked to the transaction's end).
  virtual bool TryLockValues(const std::vector<std::int64_t>& /*sorted*/) { return false; }
  // Ends the transaction; returns the ids of the decisions it recorded, in
  // the order they were inserted. A store may send what a transaction
  // writes only here (answers nothing a decision reads before), so any
  // statement's failure may come from Commit: commitUnknown() tells apart
  // the one failure whose outcome is not known.
  virtual std::vector<std::uint64_t> Commit() = 0;
  virtual void Rollback() noexcept = 0;

  // For each key (a 64-bit digest of an identifier and its value; at most
  // kMaxHolderKeys of them), in the same order, in one query. Two values
  // whose digests collide share a row: that can add a candidate, never a
  // match, since candidates are scored on their values.
  static constexpr std::size_t kMaxHolderKeys = 16;
  virtual std::vector<ValueHolders> Holders(const std::vector<std::int64_t>& keys, std::size_t limit) = 0;
  // The station's state, locked for this transaction; nothing when no such
  // station.
  virtual std::optional<StationRecord> LoadStation(StationId id) = 0;
  // The states of the stations of `sorted` (ids ascending, unique) that
  // exist, in that order, each locked as LoadStation does, one after the
  // other in that order.
  virtual std::vector<StationRecord> LoadStations(const std::vector<StationId>& sorted) {
    std::vector<StationRecord> out;
    for (StationId id : sorted) {
      if (auto s = LoadStation(id)) out.push_back(std::move(*s));
    }
    return out;
  }
  // Gives the station its id (a new one; never reused).
  virtual StationId InsertStation(const StationRecord& station) = 0;
  virtual void UpdateStation(const StationRecord& station) = 0;
  // The station now holds (no longer holds) the value.
  virtual void AddValue(std::int64_t key, StationId station) = 0;
  virtual void RemoveValue(std::int64_t key, StationId station) = 0;
  // The station now holds each of the values (sorted, unique), which a
  // store may write in one statement.
  virtual void AddValues(const std::vector<std::int64_t>& sorted, StationId station) {
    for (std::int64_t key : sorted) AddValue(key, station);
  }

  // The station's earliest decision with this counter value, if any.
  virtual std::optional<CounterRecord> FindCounter(StationId station, std::int32_t counter) = 0;
  // The station's earliest decision with this counter value and this
  // content (the same report received again), if any; station 0: among the
  // decisions that went to no station (uncertain), whose n is not known (0).
  virtual std::optional<CounterRecord> FindSentReport(StationId station, std::int32_t counter,
                                                      std::uint64_t content) = 0;
  // FindSentReport for each of the stations (none 0), in the same order.
  virtual std::vector<std::optional<CounterRecord>> FindSentReports(const std::vector<StationId>& stations,
                                                                    std::int32_t counter, std::uint64_t content) {
    std::vector<std::optional<CounterRecord>> out;
    for (StationId s : stations) out.push_back(FindSentReport(s, counter, content));
    return out;
  }
  // Records a decision; its id comes from Commit. With a key, the
  // service's idempotency key is recorded with it (answering the
  // decision's detail), so both are recorded or neither.
  struct DecisionKey {
    std::string_view key;
    std::string_view reportDigest;
  };
  virtual void InsertDecision(const DecisionRecord& decision, const DecisionKey* key) = 0;

  // Reading, outside a transaction of the caller's.
  virtual std::vector<StationRecord> ListStations(StationId after, std::size_t limit) = 0;
  virtual std::vector<DecisionRecord> History(StationId station, std::size_t limit) = 0;
  virtual std::uint64_t StationCount() = 0;

  // The service's idempotency keys, recorded with their decisions
  // (InsertDecision); a key that is there already fails the transaction.
  virtual std::optional<IdempotencyRecord> FindIdempotencyKey(std::string_view key) = 0;
};

}  // namespace Vurn::Store
