#include "service/recogniser_backend.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "service/access_token.h"
#include "recognition/identity.h"
#include "service/keyed_database.h"
#include "store/open/open_database.h"
#include "store/store.h"
#include "vurn_recognition.h"
#include "vurn_report_opener.h"

namespace Vurn::Service {
namespace {

using Recognition::RecogniseStatus;

std::string ErrorJson(const std::string& status, const std::string& message) {
  return nlohmann::json{{"status", status}, {"error", message}}.dump();
}

// The answer the caller gets, now and from the key later: the decision's
// JSON with the row it was recorded as.
std::string WithDecisionId(const std::string& json, std::uint64_t decisionId) {
  if (json.size() < 2 || json.front() != '{') return json;
  return "{\"decision_id\":" + std::to_string(decisionId) + (json.size() > 2 ? "," : "") + json.substr(1);
}

std::string KindOf(const std::string& answer) {
  const auto j = nlohmann::json::parse(answer, nullptr, false);
  return j.is_object() && j.contains("decision") && j["decision"].is_string() ? j["decision"].get<std::string>() : "";
}

// Why a decision was made, in one line for the analyst, from its JSON.
std::string Why(const nlohmann::json& d) {
  const std::string kind = d.value("decision", "");
  std::vector<std::string> matched, changed;
  if (d.contains("identifiers") && d["identifiers"].is_object()) {
    for (const auto& [name, v] : d["identifiers"].items()) {
      const std::string outcome = v.is_string() ? v.get<std::string>() : v.is_object() ? v.value("outcome", "") : "";
      if (outcome == "matched") matched.push_back(name);
      if (outcome == "changed") changed.push_back(name);
    }
  }
  auto list = [](const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? std::string("none") : out;
  };
  std::ostringstream why;
  why.precision(3);
  const double score = d.value("score", 0.0);
  const double runnerUp = d.contains("runner_up") && d["runner_up"].is_number() ? d["runner_up"].get<double>() : 0.0;
  if (kind == "new") {
    why << "new: no known station fits (best score " << score << ")";
  } else if (kind == "uncertain") {
    why << "uncertain: " << (d.contains("candidates") ? d["candidates"].size() : 0)
        << " stations fit about as well (best " << score << ")";
  } else {
    why << "matched with score " << score;
    if (runnerUp > 0) why << " over " << runnerUp;
  }
  why << "; matched: " << list(matched) << "; changed: " << list(changed);
  if (d.contains("counter") && d["counter"].is_object()) why << "; counter " << d["counter"].value("verdict", "?");
  return why.str();
}

std::string NoVmDigest() {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", static_cast<std::uint32_t>(Server::SignedChecksum("0")));
  return hex;
}

class RecogniserBackend final : public DecisionBackend {
 public:
  explicit RecogniserBackend(const BackendSettings& settings) : settings_(settings), opener_(settings.settings) {}

  Decision Decide(std::string_view report, std::string_view key) override {
    Decision out;
    out.outcome = DecideOutcome::kDecided;
    const std::string digest = key.empty() ? std::string() : FullDigest(report);
    const Server::OpenedReport opened = opener_.Open(report);
    if (!opened.ok()) {
      // A key seen before with another report says so first.
      if (!key.empty()) {
        if (auto stored = Stored(key, digest, &out)) return *stored;
        if (out.outcome == DecideOutcome::kDatabaseError) return out;
      }
      // Refused without asking the database, whatever state it is in.
      Recognition::Decision refused;
      refused.status = RecogniseStatus::kNotOpened;
      refused.openStatus = opened.status;
      refused.error = opened.Message();
      out.outcome = DecideOutcome::kRefused;
      out.kind = Server::StatusName(opened.status);
      out.json = Recognition::DecisionToJson(refused);
      return out;
    }
    // A retry is not looked up first: the key's row, written with the
    // decision, is unique, so a report whose key is recorded already (by
    // whichever process) fails its transaction and is answered from the
    // key below. Retries are rare; a round trip before every decision is
    // not.
    if (!Connected(&out)) return out;
    db_->Arm(key, digest);
    Recognition::Decision d = recogniser_->Recognise(opened);
    db_->Disarm();
    switch (d.status) {
      case RecogniseStatus::kRecognised:
        out.outcome = DecideOutcome::kDecided;
        out.json = WithDecisionId(Recognition::DecisionToJson(d), d.decisionId);
        out.kind = Recognition::DecisionName(d.kind);
        out.verdict = Recognition::VerdictName(d.counter.verdict);
        return out;
      case RecogniseStatus::kNotOpened:
        out.outcome = DecideOutcome::kRefused;
        out.kind = Server::StatusName(opened.status);
        out.json = Recognition::DecisionToJson(d);
        return out;
      default:
        break;
    }
    // The store failed. Before the commit nothing of the decision stands;
    // in the commit the outcome is unknown until the key is read again,
    // which a connection the server still answers on can do (on one that
    // broke the lookup fails, and a new connection asks). Under a key, the
    // same report may have been recorded before or meanwhile (its key row
    // made ours fail).
    const bool commitUnknown = db_->commitFailed();
    if (key.empty() && d.status != RecogniseStatus::kStoreBusy) Drop();
    if (!key.empty()) {
      Decision again;
      again.outcome = DecideOutcome::kDecided;
      if (auto stored = Stored(key, digest, &again)) return *stored;
      if (again.outcome == DecideOutcome::kDatabaseError) {
        again.outcome = DecideOutcome::kDecided;
        if (auto stored = Stored(key, digest, &again)) return *stored;
      }
      if (again.outcome != DecideOutcome::kDatabaseError) {
        // The key is not there: the commit did not happen.
        out.outcome = DecideOutcome::kDatabaseError;
        out.json = Recognition::DecisionToJson(d);
        return out;
      }
    }
    out.outcome = DecideOutcome::kDatabaseError;
    out.json = commitUnknown ? ErrorJson("commit_unknown",
                                         "the database failed while committing and cannot say whether the "
                                         "decision was recorded; send the report again under its key")
                             : Recognition::DecisionToJson(d);
    return out;
  }

  std::optional<std::string> StationJson(std::string_view stationId) override {
    Decision failure;
    if (!Connected(&failure)) throw std::runtime_error("the database is not reachable");
    std::string error;
    const auto summary = recogniser_->GetStation(std::string(stationId), &error);
    if (!summary) {
      if (!error.empty()) {
        Drop();
        throw std::runtime_error(error);
      }
      return std::nullopt;
    }
    const auto history = recogniser_->History(summary->station, 10000, &error);
    if (!error.empty()) {
      Drop();
      throw std::runtime_error(error);
    }
    nlohmann::json s;
    s["station"] = summary->station;
    s["reports"] = summary->reports;
    s["branches"] = summary->branches;
    s["fork"] = Recognition::ForkKindName(summary->fork);
    nlohmann::json ids = nlohmann::json::object();
    for (std::size_t i = 0; i < Recognition::kIdentifierCount; ++i) {
      if (!summary->values[i].empty()) {
        ids[Recognition::IdentifierName(static_cast<Recognition::Identifier>(i))] = summary->values[i];
      }
    }
    s["identifiers"] = ids;
    // Host record E is the checksum of the machine's VM kind, that of "0"
    // when it runs on bare hardware.
    const std::string vm = summary->values[static_cast<std::size_t>(Recognition::Identifier::kVmKind)];
    const bool inVm = !vm.empty() && vm != NoVmDigest();
    s["vm"] = inVm;
    nlohmann::json entries = nlohmann::json::array();
    for (const auto& h : history) {
      nlohmann::json e;
      nlohmann::json detail = nlohmann::json::parse(h.detail, nullptr, false);
      if (!detail.is_object()) detail = nlohmann::json::object();
      e["decision_id"] = h.decisionId;
      e["decision"] = h.decision;
      e["score"] = h.score;
      e["station_time"] = h.stationTime;
      e["counter"] = detail.contains("counter") ? detail["counter"] : nlohmann::json{{"verdict", h.verdict}};
      if (h.n) e["counter"]["n"] = *h.n;
      nlohmann::json outcomes = nlohmann::json::object();
      if (detail.contains("identifiers") && detail["identifiers"].is_object()) {
        for (const auto& [name, v] : detail["identifiers"].items()) {
          outcomes[name] = v.is_string() ? v : v.is_object() ? v.value("outcome", nlohmann::json("")) : "";
        }
      }
      e["identifiers"] = outcomes;
      nlohmann::json flags = nlohmann::json::array();
      if (detail.contains("flags") && detail["flags"].is_array()) flags = detail["flags"];
      if (inVm) flags.push_back("vm");
      e["flags"] = flags;
      e["why"] = Why(detail.empty() ? nlohmann::json{{"decision", h.decision}, {"score", h.score}} : detail);
      entries.push_back(e);
    }
    s["history"] = entries;
    return s.dump();
  }

  std::string SearchJson(std::string_view identifier) override {
    Decision failure;
    if (!Connected(&failure)) throw std::runtime_error("the database is not reachable");
    try {
      nlohmann::json out = nlohmann::json::array();
      // Every indexed identifier may hold the value: one lookup of the
      // index for all of them.
      std::vector<std::int64_t> keys;
      for (std::size_t i = 0; i < Recognition::kIndexedIdentifierCount; ++i) {
        keys.push_back(Recognition::ValueDigest(static_cast<Recognition::Identifier>(i), identifier));
      }
      const std::vector<Vurn::Store::ValueHolders> found = db_->Holders(keys, kSearchLimit);
      for (std::size_t i = 0; i < found.size() && i < keys.size(); ++i) {
        const std::string name = Recognition::IdentifierName(static_cast<Recognition::Identifier>(i));
        for (Vurn::Store::StationId station : found[i].stations) {
          out.push_back({{"station", std::to_string(station)}, {"identifier", name}});
        }
        if (found[i].holders > found[i].stations.size()) {
          out.push_back({{"station", nullptr}, {"identifier", name}, {"holders", found[i].holders}});
        }
      }
      return out.dump();
    } catch (const Vurn::Store::StoreFailure& e) {
      Drop();
      throw std::runtime_error(e.what());
    }
  }

  bool Healthy() override {
    Decision failure;
    if (!Connected(&failure)) return false;
    try {
      // A lookup by primary key of a key no request can send: it asks the
      // database to answer without counting anything.
      db_->FindKey("");
      return true;
    } catch (const Vurn::Store::StoreFailure&) {
      Drop();
      return false;
    }
  }

 private:
  // The key's stored answer, when there is one; with a database error
  // *failure says so.
  std::optional<Decision> Stored(std::string_view key, const std::string& digest, Decision* failure) {
    if (!Connected(failure)) return std::nullopt;
    try {
      const auto found = db_->FindKey(key);
      if (!found) return std::nullopt;
      Decision d;
      if (found->reportDigest != digest) {
        d.outcome = DecideOutcome::kKeyConflict;
        d.json = ErrorJson("key_conflict", "this Idempotency-Key was used for another report; nothing recorded");
        return d;
      }
      d.outcome = DecideOutcome::kStoredAnswer;
      d.json = WithDecisionId(found->answer, found->decisionId);
      d.kind = KindOf(found->answer);
      return d;
    } catch (const Vurn::Store::StoreFailure& e) {
      Drop();
      failure->outcome = DecideOutcome::kDatabaseError;
      failure->json = ErrorJson("store_error", e.what());
      return std::nullopt;
    }
  }

  // Connects when there is no connection, as after a failure: the service
  // reconnects by itself.
  bool Connected(Decision* failure) {
    if (db_) return true;
    try {
      db_ = std::make_unique<KeyedDatabase>(Vurn::Store::OpenDatabase(settings_.database));
      recogniser_ = std::make_unique<Recognition::Recogniser>(*db_);
      return true;
    } catch (const Vurn::Store::StoreFailure& e) {
      Drop();
      failure->outcome = DecideOutcome::kDatabaseError;
      failure->json = ErrorJson("store_error", e.what());
      return false;
    }
  }

  void Drop() {
    recogniser_.reset();
    db_.reset();
  }

  static std::string FullDigest(std::string_view bytes) { return ReportDigest(bytes); }
  static constexpr std::size_t kSearchLimit = 100;

  BackendSettings settings_;
  Server::ReportOpener opener_;
  std::unique_ptr<KeyedDatabase> db_;
  std::unique_ptr<Recognition::Recogniser> recogniser_;
};

}  // namespace

bool PrepareBackends(const BackendSettings& settings, std::string* error) {
  try {
    Vurn::Store::OpenDatabase(settings.database);  // creates or migrates the schema once
    return true;
  } catch (const Vurn::Store::StoreFailure& e) {
    *error = e.what();
    return false;
  }
}

std::unique_ptr<DecisionBackend> MakeRecogniserBackend(const BackendSettings& settings) {
  return std::make_unique<RecogniserBackend>(settings);
}

}  // namespace Vurn::Service
