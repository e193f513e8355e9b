// The store as the recogniser sees it, with the service's idempotency key
// written in the same transaction as the decision it answers: a crash
// leaves both or neither, so a retry under the key finds the decision
// exactly when it was recorded.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/store.h"

namespace Vurn::Service {

class KeyedDatabase final : public Vurn::Store::Database {
 public:
  explicit KeyedDatabase(std::unique_ptr<Vurn::Store::Database> inner) : inner_(std::move(inner)) {}

  // The next decision recorded is recorded with this key (none when empty)
  // and the digest of its report.
  void Arm(std::string_view key, std::string reportDigest) {
    key_ = std::string(key);
    reportDigest_ = std::move(reportDigest);
    keyed_ = false;
  }
  // Whether the last transaction failed in its commit, when its outcome is
  // not known.
  bool commitFailed() const { return commitFailed_; }
  void Disarm() {
    key_.clear();
    keyed_ = false;
  }

  std::optional<Vurn::Store::IdempotencyRecord> FindKey(std::string_view key) {
    return inner_->FindIdempotencyKey(key);
  }

  const char* Kind() const override { return inner_->Kind(); }
  void Begin() override {
    keyed_ = false;
    commitFailed_ = false;
    inner_->Begin();
  }
  bool LocksValues() const override { return inner_->LocksValues(); }
  void LockValues(const std::vector<ValueLock>& sorted) override { inner_->LockValues(sorted); }
  bool TryLockValues(const std::vector<std::int64_t>& sorted) override { return inner_->TryLockValues(sorted); }
  // A commit that fails may still have happened (the connection broke
  // after the server committed): only the key can tell later. A failure of
  // a statement sent with it (the store may send its writes only now)
  // leaves nothing recorded.
  std::vector<std::uint64_t> Commit() override {
    try {
      std::vector<std::uint64_t> ids = inner_->Commit();
      keyed_ = false;
      return ids;
    } catch (const Vurn::Store::StoreFailure& f) {
      commitFailed_ = f.commitUnknown();
      throw;
    } catch (...) {
      commitFailed_ = true;
      throw;
    }
  }
  void Rollback() noexcept override {
    keyed_ = false;
    inner_->Rollback();
  }
  std::vector<Vurn::Store::ValueHolders> Holders(const std::vector<std::int64_t>& keys, std::size_t limit) override {
    return inner_->Holders(keys, limit);
  }
  std::optional<Vurn::Store::StationRecord> LoadStation(Vurn::Store::StationId id) override {
    return inner_->LoadStation(id);
  }
  Vurn::Store::StationId InsertStation(const Vurn::Store::StationRecord& station) override {
    return inner_->InsertStation(station);
  }
  void UpdateStation(const Vurn::Store::StationRecord& station) override { inner_->UpdateStation(station); }
  void AddValue(std::int64_t key, Vurn::Store::StationId station) override { inner_->AddValue(key, station); }
  void RemoveValue(std::int64_t key, Vurn::Store::StationId station) override { inner_->RemoveValue(key, station); }
  void AddValues(const std::vector<std::int64_t>& sorted, Vurn::Store::StationId station) override {
    inner_->AddValues(sorted, station);
  }
  std::optional<Vurn::Store::CounterRecord> FindCounter(Vurn::Store::StationId station, std::int32_t counter) override {
    return inner_->FindCounter(station, counter);
  }
  std::optional<Vurn::Store::CounterRecord> FindSentReport(Vurn::Store::StationId station, std::int32_t counter,
                                                       std::uint64_t content) override {
    return inner_->FindSentReport(station, counter, content);
  }
  // The transaction's decision is recorded under the key armed.
  void InsertDecision(const Vurn::Store::DecisionRecord& decision, const DecisionKey* key) override {
    if (key || key_.empty() || keyed_) {
      inner_->InsertDecision(decision, key);
      return;
    }
    const DecisionKey armed{key_, reportDigest_};
    inner_->InsertDecision(decision, &armed);
    keyed_ = true;
  }
  std::vector<Vurn::Store::StationRecord> LoadStations(const std::vector<Vurn::Store::StationId>& sorted) override {
    return inner_->LoadStations(sorted);
  }
  std::vector<std::optional<Vurn::Store::CounterRecord>> FindSentReports(
      const std::vector<Vurn::Store::StationId>& stations, std::int32_t counter, std::uint64_t content) override {
    return inner_->FindSentReports(stations, counter, content);
  }
  std::vector<Vurn::Store::StationRecord> ListStations(Vurn::Store::StationId after, std::size_t limit) override {
    return inner_->ListStations(after, limit);
  }
  std::vector<Vurn::Store::DecisionRecord> History(Vurn::Store::StationId station, std::size_t limit) override {
    return inner_->History(station, limit);
  }
  std::uint64_t StationCount() override { return inner_->StationCount(); }
  std::optional<Vurn::Store::IdempotencyRecord> FindIdempotencyKey(std::string_view key) override {
    return inner_->FindIdempotencyKey(key);
  }

 private:
  std::unique_ptr<Vurn::Store::Database> inner_;
  std::string key_;
  std::string reportDigest_;
  // The key went with a decision of the open transaction.
  bool keyed_ = false;
  bool commitFailed_ = false;
};

}  // namespace Vurn::Service
