// What the HTTP service asks of the recogniser and its store. The service
// holds no station logic: one backend object talks to the database over one
// connection and is used by one request thread at a time (BackendPool).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Vurn::Service {

enum class DecideOutcome {
  kDecided,        // decided and recorded, together with the key if one was given
  kStoredAnswer,   // the key was seen before with this report: its stored decision, nothing recorded
  kKeyConflict,    // the key was seen before with another report: nothing recorded
  kRefused,        // the report does not open (or is not one): nothing recorded
  kDatabaseError,  // the database failed: nothing recorded
};

struct Decision {
  DecideOutcome outcome = DecideOutcome::kDatabaseError;
  std::string json;      // one JSON object without line end (the decision, or the error)
  std::string kind;      // "matched", "new", "uncertain" when decided or stored
  std::string verdict;   // the counter's verdict ("next", "gap", "replay", ...) when decided
};

class DecisionBackend {
 public:
  virtual ~DecisionBackend() = default;
  // Decides one report. With a key, the decision and the key are recorded in
  // one transaction, and the same key with the same report later returns the
  // stored decision.
  virtual Decision Decide(std::string_view report, std::string_view idempotencyKey) = 0;
  // The station as JSON (its identifiers and history), nothing when unknown;
  // throws std::runtime_error when the database fails.
  virtual std::optional<std::string> StationJson(std::string_view stationId) = 0;
  // A JSON array of the stations that hold this identifier value now, with
  // the identifier's name; throws std::runtime_error on a database error.
  virtual std::string SearchJson(std::string_view identifier) = 0;
  // Whether the database answers now.
  virtual bool Healthy() = 0;
};

}  // namespace Vurn::Service
