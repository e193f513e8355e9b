/* The server side of vurnmsb, above the opener: recognises which station
 * sent an opened report, says why, and follows the station's counter.
 *
 * For each opened report, in arrival order, the recogniser decides
 * "matched" (an existing station), "new" (a station not seen before) or
 * "uncertain" (no clear answer: two or more stations fit about as well, or
 * the best fits too little; the report is recorded but no station is
 * changed, so two stations are never merged on a guess). With each decision
 * come a score, the runner-up, what each identifier did and the counter's
 * verdict (next, gap, replay, fork, restart).
 *
 * Stations live in a store: SQLite (one file) or PostgreSQL. A decision and
 * the station state it changes are written in one transaction. Many
 * processes may share one PostgreSQL store: concurrent decisions come out
 * as those of some order of single ones.
 *
 * Nothing here throws across the API for bad input: a report that does not
 * open, a store that is locked, full or gone give a result with a status.
 *
 * Link with libvurn_recognition.a, the opener library, libsqlite3, libpq and
 * OpenSSL's libcrypto.
 */
#ifndef VURN_RECOGNITION_H
#define VURN_RECOGNITION_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vurn_report_opener.h"

namespace Vurn::Recognition {

// ---------------------------------------------------------------------------
// Parameters: every weight and threshold in one place, so that they can be
// swept. The defaults are starting points, to be tuned on a measured fleet.
struct Parameters {
  // Weights of the identifiers that hold when they match. Hardware and
  // installation identifiers (fields 1, 28, 41-47, host record A-F).
  double weightStationKey = 3.0;   // field 1
  double weightNetworkKey = 2.0;   // field 28
  double weightDigest41 = 1.0;     // fields 1 + 28
  double weightDigest42 = 2.0;     // disk serial, burned-in MACs
  double weightDigest43 = 1.0;     // CPUID, Windows folder time
  double weightDigest44 = 1.0;     // all six
  double weightDigest45 = 1.0;     // UUID, board, folder, CPUID, disk, VM kind
  double weightDigest46 = 1.0;     // UUID, CPUID, disk, VM kind
  double weightDigest47 = 1.0;     // board, folder, disk, VM kind
  double weightCpuid = 0.5;        // A
  double weightDiskSerial = 2.0;   // B
  double weightUuid = 3.0;         // C
  double weightBoard = 0.5;        // D
  double weightVmKind = 0.25;      // E
  double weightFolderTime = 2.0;   // F
  // The soft identifiers, which change with updates (fields 2, 35, 36, K).
  double weightLibraryVersion = 0.1;  // 2
  double weightWindowsVersion = 0.2;  // 35
  double weightBrowser = 0.1;         // 36
  double weightHostPath = 0.2;        // K

  // A value held by other stations weighs less: its weight is multiplied by
  // 1 / (1 + (holders - 1) / sharedHalfWeight), holders counted in the store
  // before the decision (the report's own station among them when it holds
  // the value already) up to candidateValueLimit + 1: a value more stations
  // hold weighs as one that many hold (1/17 of its weight by default), so
  // that decisions adding stations to it need not wait for those reading it.
  double sharedHalfWeight = 2.0;
  // Candidates are looked up only through values that at most this many
  // stations hold, so that one decision costs the same in any store.
  std::uint32_t candidateValueLimit = 32;
  // At most this many candidate stations are scored (the most often found).
  std::uint32_t maxCandidates = 16;

  // A match needs a score (sum of the weights that matched) of at least
  // matchScore, a matched fraction (matched / (matched + changed)) of at
  // least matchFraction, and a lead over the runner-up of at least
  // matchMargin. A best candidate below these but with a score of at least
  // uncertainScore makes the decision uncertain instead of new.
  double matchScore = 4.0;
  // 0.35, not 0.45: a station that reads little (no disk serial, Wi-Fi
  // only, no firmware table) loses more than half its weight when Windows
  // moves the folder time, and stayed uncertain from then on (measured on
  // a simulated fleet of 5,000 stations over two years, docs/recognition.md).
  double matchFraction = 0.35;
  double matchMargin = 2.0;
  // A report with a fresh counter (n below restartBelow) whose matched
  // fraction falls short is judged on the hardware's identifiers alone
  // (fields 28, 42, 46, host record A-E): a new Windows on the same machine
  // changes all the others. 0 turns this off.
  std::uint32_t freshCounterOnHardware = 1;
  double uncertainScore = 2.5;
  // ... and a matched fraction of at least this: a station that shares a
  // few values but has changed most is another machine (new).
  double uncertainFraction = 0.35;
  // A counter value at most 16 ahead of one of a candidate's branches adds
  // this to its score (a random value does so about once in 250 million).
  double counterNextWeight = 2.0;

  // The counter: values ahead of a branch are searched this far.
  std::uint32_t counterWindow = 1000;
  // Counter values of n below this are known by a table made once: a new
  // station's first n, and a value on no branch of a known station (a
  // fresh counter, a fork or a long gap, below).
  std::uint32_t restartWindow = 65536;
  // Such a value with n below this is a fresh counter (a new Windows user,
  // a deleted key); one at or above, below a branch's latest, is a fork.
  std::uint32_t restartBelow = 3;
  // Branches kept per station (a clone or restore adds one).
  std::uint32_t maxBranches = 8;
  // A value the station already sent, with other content, that lies more
  // than this many reports past another branch is a fork of the branch that
  // sent it (a copy going on from the original's value), not a gap on the
  // other (a second user's counter passes through the same values, but
  // misses few of its own).
  std::uint32_t sentGapLimit = 16;
};

// Reads "name = value" lines (names as the members above, e.g.
// "matchScore = 5"; '#' starts a comment line) over the defaults. On failure
// returns nothing and puts a one-line reason into *error.
std::optional<Parameters> ParseParameters(std::string_view text, std::string* error);
// The parameters as such lines, every member in order.
std::string ParametersText(const Parameters& parameters);

// ---------------------------------------------------------------------------
// Identifiers.
enum class Identifier : std::uint8_t {
  kStationKey,      // 1
  kNetworkKey,      // 28
  kDigest41,
  kDigest42,
  kDigest43,
  kDigest44,
  kDigest45,
  kDigest46,
  kDigest47,
  kCpuid,           // A
  kDiskSerial,      // B
  kUuid,            // C
  kBoard,           // D
  kVmKind,          // E
  kFolderTime,      // F
  kLibraryVersion,  // 2
  kWindowsVersion,  // 35
  kBrowser,         // 36
  kHostPath,        // K
};
constexpr std::size_t kIdentifierCount = 19;
// The identifiers up to kFolderTime are indexed: candidates come from them.
constexpr std::size_t kIndexedIdentifierCount = 15;
// "1", "28", "41" ... "47", "A" ... "F", "2", "35", "36", "K".
const char* IdentifierName(Identifier id);

// What one identifier of a report did against the station decided on.
enum class IdentifierOutcome : std::uint8_t {
  kMatched,     // the station holds the same value
  kChanged,     // the station holds another value
  kNoIdentity,  // the report's value says nothing (empty, a placeholder) or is absent
  kNew,         // no station to compare with (a new or uncertain decision)
};
const char* OutcomeName(IdentifierOutcome outcome);  // "matched", "changed", "no_identity", "new"

// The identifiers of one opened report, as the recogniser uses them.
struct ReportIdentity {
  // The value of each identifier ("" when absent); digests as the report
  // holds them.
  std::string values[kIdentifierCount];
  // False where the value carries no identity.
  bool identity[kIdentifierCount] = {};
  bool hasCounter = false;
  std::int32_t counter = 0;  // host record I
  std::string stationTime;   // host record G
  // A digest of what the report says beside its counter (G, the request
  // fields and every identifier): a report sent again has the same, a fork
  // another.
  std::uint64_t content = 0;
  // A digest of the identifier values alone: which of a station's counter
  // branches a report continues, where two machines share one counter.
  std::uint64_t machine = 0;
};

// Placeholder texts: firmware defaults that many machines carry in place of
// a serial, UUID or board name. Their checksums carry no identity.
struct Placeholder {
  std::string text;
  std::string source;  // where it is known from
};
// The built-in list (data/placeholders.txt of the project).
const std::vector<Placeholder>& BuiltInPlaceholders();
// Parses that file's form: "TEXT<TAB>SOURCE" a line, '#' starts a comment.
std::optional<std::vector<Placeholder>> ParsePlaceholders(std::string_view text, std::string* error);

// The identifiers of an opened report (status opened or check_failed, which
// still carry their fields), judged against the placeholders.
ReportIdentity IdentityOf(const Server::OpenedReport& report);

// ---------------------------------------------------------------------------
// The counter's verdict.
enum class CounterVerdict : std::uint8_t {
  kFirst,    // a new station's first report
  kNext,     // the next value of a branch
  kGap,      // a later value of a branch: gap reports were missed
  kReplay,   // a value this station has already sent, with the same content
  kFork,     // a value this station has already sent, with new content
  kRestart,  // a fresh counter (n small) on a known station
  kUnknown,  // the value belongs to no branch and to no fresh counter
  kNone,     // the report has no counter (no host record), or uncertain
};
const char* VerdictName(CounterVerdict verdict);  // "first", "next", "gap", ...

// What a fork turned out to be: both branches went on (a clone) or only the
// new one did (a restore from backup).
enum class ForkKind : std::uint8_t { kNone, kPending, kClone, kRestore };
const char* ForkKindName(ForkKind kind);  // "none", "pending", "clone", "restore"

struct CounterResult {
  CounterVerdict verdict = CounterVerdict::kNone;
  std::optional<std::uint32_t> n;  // the counter value, when known
  std::uint32_t gap = 0;           // with kGap: reports missed
  std::uint32_t branch = 0;        // the branch the report went to
  ForkKind fork = ForkKind::kNone;  // the station's latest fork, as it now stands
  // A new station whose counter continues that of a known one (a disk
  // image copied onto other hardware): that station's id; the verdict is
  // then kFork and fork kClone.
  std::string forkOf;
};

// ---------------------------------------------------------------------------
// Decisions.
enum class DecisionKind : std::uint8_t { kMatched, kNew, kUncertain };
const char* DecisionName(DecisionKind kind);  // "matched", "new", "uncertain"

enum class RecogniseStatus : std::uint8_t {
  kRecognised,    // a decision was made and recorded
  kNotOpened,     // the report did not open (see openStatus); nothing recorded
  kStoreBusy,     // the store stayed locked; nothing recorded, try again
  kStoreFull,     // the store has no room; nothing recorded
  kStoreError,    // the store failed or is gone; nothing recorded
};
// "recognised", the opener's status name for kNotOpened, "store_busy",
// "store_full", "store_error".
const char* RecogniseStatusName(RecogniseStatus status, Server::OpenStatus openStatus);

struct Candidate {
  std::string station;
  double score = 0;          // matched weight, counter included
  double matchedFraction = 0;
};

struct Decision {
  RecogniseStatus status = RecogniseStatus::kStoreError;
  Server::OpenStatus openStatus = Server::OpenStatus::kOpened;
  std::string error;  // one line, when the status is not kRecognised
  DecisionKind kind = DecisionKind::kNew;
  std::string station;  // matched or new: the station's id; uncertain: empty
  double score = 0;     // the best candidate's score (0 for new)
  double runnerUp = 0;  // the second best (0 when none)
  // Scored candidates, best first (ties in station order).
  std::vector<Candidate> candidates;
  IdentifierOutcome identifiers[kIdentifierCount] = {};
  // The weight each identifier had in this decision (after sharing).
  double weights[kIdentifierCount] = {};
  CounterResult counter;
  std::uint64_t decisionId = 0;  // its row in the store's history

  bool ok() const { return status == RecogniseStatus::kRecognised; }
};

// One JSON object on one line: "status", "decision", "station",
// "candidates", "score", "counter", "identifiers"; with explain also
// "runner_up", "margin" and "weights". Without a decision (status not
// recognised): "status" and "error" only.
std::string DecisionToJson(const Decision& decision, bool explain = false);

// ---------------------------------------------------------------------------
// The store. Its operations are the recogniser's own (src/store/store.h);
// a caller opens one, hands it to a Recogniser and destroys it after.
class Store {
 public:
  virtual ~Store();
  virtual const char* Kind() const = 0;  // "sqlite" or "postgresql"
};

// "sqlite:FILE" (created when missing), or "postgresql://..." /
// "postgres://..." (a libpq connection URI; the database must exist). The
// schema is created or migrated on open. On failure returns null and puts a
// one-line reason into *error (never a password).
std::unique_ptr<Store> OpenStore(const std::string& url, std::string* error);

struct StationSummary {
  std::string station;
  std::uint64_t reports = 0;
  std::uint64_t firstDecision = 0;  // history row of its first and latest reports
  std::uint64_t lastDecision = 0;
  ForkKind fork = ForkKind::kNone;
  std::uint32_t branches = 0;
  // A station split off another as a confirmed copy of it (a clone), or
  // made new by a report that went on from its counter: that station's id.
  std::string forkOf;
  // Its current identifier values, as the recogniser holds them.
  std::string values[kIdentifierCount];
};

struct HistoryEntry {
  std::uint64_t decisionId = 0;
  std::string decision;  // "matched", "new", "uncertain"
  std::string station;   // empty for uncertain
  double score = 0;
  std::string verdict;   // the counter's verdict name
  std::optional<std::uint32_t> n;
  std::string stationTime;  // G
  std::string detail;    // the decision's JSON
};

// ---------------------------------------------------------------------------
// The recogniser over one store. One Recogniser is used by one thread at a
// time; many processes (or recognisers) may share one PostgreSQL store.
class Recogniser {
 public:
  explicit Recogniser(Store& store, Parameters parameters = Parameters());
  ~Recogniser();
  Recogniser(const Recogniser&) = delete;
  Recogniser& operator=(const Recogniser&) = delete;

  const Parameters& parameters() const;

  // Decides on one opened report and records the decision and the
  // station's new state in one transaction.
  Decision Recognise(const Server::OpenedReport& report);
  // Decides on each report in order, all in one transaction (bulk loading):
  // either every decision is recorded or, on a store failure, none, and
  // every decision then carries the failure's status.
  std::vector<Decision> RecogniseBatch(const std::vector<Server::OpenedReport>& reports);

  // The stations, in id order, from after `after` (empty: from the start).
  std::vector<StationSummary> ListStations(const std::string& after, std::size_t limit, std::string* error);
  std::optional<StationSummary> GetStation(const std::string& station, std::string* error);
  // A station's decisions, oldest first.
  std::vector<HistoryEntry> History(const std::string& station, std::size_t limit, std::string* error);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace Vurn::Recognition

#endif  // VURN_RECOGNITION_H
