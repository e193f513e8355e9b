// The decision. Candidates are the stations that hold one of the report's
// values, looked up only through values few stations hold, so a decision
// reads the same few rows in any store. Each candidate scores the weights
// of the identifiers it shares with the report, a value weighing less the
// more stations hold it; the best must clear a score, a share of what it
// could have matched and a lead over the runner-up, or the decision is not
// clear. A false merge costs more than a false split: what is not clear is
// uncertain, and an uncertain report changes no station.
#include <algorithm>
#include <map>
#include <unordered_map>

#include "recognition/counter.h"
#include "recognition/identity.h"
#include "store/open/open_database.h"
#include "store/store.h"
#include "vurn_recognition.h"

namespace Vurn::Recognition {
namespace {

using Vurn::Store::Database;
using Vurn::Store::FailureKind;
using Vurn::Store::StationId;
using Vurn::Store::StoreFailure;

// A store failure that may pass if the transaction runs again (a deadlock
// between two decisions' locks) is retried this many times.
constexpr int kRetries = 4;
// A decision found it must change a value it had locked only to read runs
// again with that value locked to write, at most this many times (each time
// adds a value; only a station changed under it again and again runs out).
constexpr int kRelocks = 8;

// Thrown by a decision that must change the holders of a value it did not
// lock to write; the keys to lock so are in the transaction's write set.
struct NeedsWriteLock {};
// Candidates' counters are searched only this far ahead when scoring.
constexpr std::uint32_t kScoringCounterWindow = 16;
// A decision that is not clear asks this many of the best candidates
// whether they sent the very same report before.
constexpr std::size_t kReplayCandidates = 4;

bool Indexed(std::size_t i) { return i < kIndexedIdentifierCount; }

// Identifiers of the hardware alone, which a new Windows on the same machine
// leaves as they were: 28, 42, 46 and host record A to E (the others follow
// from the C: volume or the Windows folder, or from updates).
bool Hardware(std::size_t i) {
  switch (static_cast<Identifier>(i)) {
    case Identifier::kNetworkKey:
    case Identifier::kDigest42:
    case Identifier::kDigest46:
    case Identifier::kCpuid:
    case Identifier::kDiskSerial:
    case Identifier::kUuid:
    case Identifier::kBoard:
    case Identifier::kVmKind: return true;
    default: return false;
  }
}

struct Scored {
  StationId id = 0;
  Vurn::Store::StationRecord record;
  std::string values[kIdentifierCount];
  bool identity[kIdentifierCount] = {};
  CounterState counter;
  double matched = 0;
  double changed = 0;
  double score = 0;
  double fraction = 0;
  // The weight of the hardware's identifiers that matched and changed.
  double hardwareMatched = 0;
  double hardwareChanged = 0;
  IdentifierOutcome outcomes[kIdentifierCount] = {};
};

RecogniseStatus StatusOf(FailureKind kind) {
  switch (kind) {
    case FailureKind::kBusy:
    case FailureKind::kRetry: return RecogniseStatus::kStoreBusy;
    case FailureKind::kFull: return RecogniseStatus::kStoreFull;
    case FailureKind::kGone: return RecogniseStatus::kStoreError;
  }
  return RecogniseStatus::kStoreError;
}

StationId ParseStationId(const std::string& text) {
  if (text.empty() || text.size() > 18) return 0;
  StationId v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}

StationSummary SummaryOf(const Vurn::Store::StationRecord& r) {
  StationSummary s;
  s.station = std::to_string(r.id);
  s.reports = r.reports;
  s.firstDecision = r.firstDecision;
  s.lastDecision = r.lastDecision;
  bool identity[kIdentifierCount];
  UnpackValues(r.values, s.values, identity);
  CounterState c;
  if (UnpackCounterState(r.counterState, &c)) {
    s.fork = c.Kind();
    s.branches = static_cast<std::uint32_t>(c.branches.size());
    if (c.forkOf) s.forkOf = std::to_string(c.forkOf);
  }
  return s;
}

}  // namespace

struct Recogniser::Impl {
  Impl(Store& store, Parameters p)
      : db(dynamic_cast<Database&>(store)), parameters(p), table(p.restartWindow) {}

  Database& db;
  Parameters parameters;
  CounterTable table;

  // Beyond the candidate limit a value's count no longer tells: it gives no
  // candidates and weighs as if one more than the limit held it. So a
  // decision that adds a holder to such a value changes nothing another
  // decision reads, and need not wait for those that read it.
  std::uint64_t CountedHolders(std::uint64_t holders) const {
    return std::min<std::uint64_t>(holders, std::uint64_t{parameters.candidateValueLimit} + 1);
  }
  bool WidelyHeld(std::uint64_t holders) const { return holders > parameters.candidateValueLimit; }
  double ShareFactor(std::uint64_t holders) const {
    holders = CountedHolders(holders);
    const double others = holders > 1 ? static_cast<double>(holders - 1) : 0.0;
    return 1.0 / (1.0 + others / parameters.sharedHalfWeight);
  }

  // The values to lock to write in this run of the transaction, sorted; a
  // decision's locks are taken before anything is read, so what it may
  // change is learned from a run that found it out and was rolled back.
  std::vector<std::int64_t>* writeSet = nullptr;
  // In a batch, a run rolled back would lose the batch's other decisions,
  // and locks taken decision by decision let two batches wait on each
  // other: a batch locks all its reports' values to write at its start, in
  // one statement, and a station's old values (which it cannot know
  // before) when it finds them. Batches over one value run one after the
  // other.
  bool batch = false;

  bool LockedToWrite(std::int64_t key) const {
    return !db.LocksValues() || std::binary_search(writeSet->begin(), writeSet->end(), key);
  }
  // Every key of `keys` locked to write, or the run ends for the next to
  // take them so first.
  void RequireWriteLocks(const std::vector<std::int64_t>& keys) {
    std::vector<std::int64_t> missing;
    for (std::int64_t k : keys) {
      if (!LockedToWrite(k)) missing.push_back(k);
    }
    if (missing.empty()) return;
    std::sort(missing.begin(), missing.end());
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    writeSet->insert(writeSet->end(), missing.begin(), missing.end());
    std::sort(writeSet->begin(), writeSet->end());
    writeSet->erase(std::unique(writeSet->begin(), writeSet->end()), writeSet->end());
    // Taken here and now where no other decision holds them (a new
    // station's rare values, mostly): a lock that does not wait cannot wait
    // in a circle, and what this run read of them under its lock to read
    // still stands. Else the run ends, and the next takes them first.
    if (!batch) {
      if (db.TryLockValues(missing)) return;
      throw NeedsWriteLock{};
    }
    std::vector<Database::ValueLock> locks;
    for (std::int64_t k : keys) locks.push_back({k, true});
    std::sort(locks.begin(), locks.end(),
              [](const Database::ValueLock& a, const Database::ValueLock& b) { return a.key < b.key; });
    locks.erase(std::unique(locks.begin(), locks.end(),
                            [](const Database::ValueLock& a, const Database::ValueLock& b) { return a.key == b.key; }),
                locks.end());
    db.LockValues(locks);
  }

  // Two stations of which one was split off the other, or both off a third.
  static bool OneFamily(const Scored& a, const Scored& b) {
    return a.counter.forkOf == b.id || b.counter.forkOf == a.id ||
           (a.counter.forkOf != 0 && a.counter.forkOf == b.counter.forkOf);
  }
  // Which of two such stations the report belongs to: 0, 1, or -1 when
  // nothing tells. The one that sent this very report; else the one whose
  // identifiers match more; else the one whose counter it continues with
  // fewer reports missed; else the one whose nearest branch the same
  // machine advanced last.
  int FamilyWinner(const Scored& a, const Scored& b, const ReportIdentity& id) {
    if (id.hasCounter) {
      const bool sentA = db.FindSentReport(a.id, id.counter, id.content).has_value();
      const bool sentB = db.FindSentReport(b.id, id.counter, id.content).has_value();
      if (sentA != sentB) return sentA ? 0 : 1;
    }
    if (a.matched > b.matched + 1e-9) return 0;
    if (b.matched > a.matched + 1e-9) return 1;
    if (!id.hasCounter) return -1;
    auto ahead = [&](const Scored& s) -> std::optional<std::pair<std::uint32_t, const CounterBranch*>> {
      auto at = AheadOnBranch(s.counter, id.counter, id.machine, kScoringCounterWindow);
      if (!at) return std::nullopt;
      const CounterBranch& branch = s.counter.branches[at->first];
      return std::make_pair(at->second - std::min(at->second, branch.lastN), &branch);
    };
    const auto x = ahead(a), y = ahead(b);
    if (x.has_value() != y.has_value()) return x ? 0 : 1;
    if (!x) return -1;
    if (x->first != y->first) return x->first < y->first ? 0 : 1;
    const bool sameA = x->second->machine == id.machine, sameB = y->second->machine == id.machine;
    if (sameA != sameB) return sameA ? 0 : 1;
    return -1;
  }

  // The station leaves values (each locked to write, so no other decision
  // touches their rows) and then joins values in one call, in the order of
  // their keys: the order every decision takes the values' rows in, so that
  // two adding holders to the same widely held values never wait on each
  // other in a circle.
  void ApplyValues(const std::vector<std::int64_t>& removed, std::vector<std::int64_t> added, StationId station) {
    for (std::int64_t key : removed) db.RemoveValue(key, station);
    std::sort(added.begin(), added.end());
    added.erase(std::unique(added.begin(), added.end()), added.end());
    if (!added.empty()) db.AddValues(added, station);
  }

  // A station made of a report, holding its values (each few-held one
  // locked to write).
  StationId InsertStation(const ReportIdentity& id, const std::vector<std::int64_t>& reportKeys,
                          const CounterState& counter) {
    Vurn::Store::StationRecord station;
    station.reports = 1;
    station.values = PackValues(id.values, id.identity);
    station.counterState = PackCounterState(counter);
    station.id = db.InsertStation(station);
    ApplyValues({}, reportKeys, station.id);
    return station.id;
  }

  Decision Decide(const ReportIdentity& id);
};

Decision Recogniser::Impl::Decide(const ReportIdentity& id) {
  const Parameters& p = parameters;
  Decision d;
  d.status = RecogniseStatus::kRecognised;

  // Lock every value the decision reads or may change first, in one
  // statement and one order: a value's holders weigh in every candidate's
  // score, so even a value nearly every station holds is locked, but only
  // to read unless this decision changes what others read of it (its
  // holders while few hold it; whether more than the candidate limit do).
  // Decisions that only read a value, or only add holders to one more than
  // the limit hold, run side by side; one that changes it runs alone.
  std::int64_t keys[kIndexedIdentifierCount] = {};
  std::vector<std::int64_t> reportKeys;
  for (std::size_t i = 0; i < kIndexedIdentifierCount; ++i) {
    if (!id.identity[i]) continue;
    keys[i] = ValueDigest(static_cast<Identifier>(i), id.values[i]);
    reportKeys.push_back(keys[i]);
  }
  if (db.LocksValues() && !batch) {
    std::vector<Database::ValueLock> locks;
    for (std::int64_t k : reportKeys) locks.push_back({k, false});
    for (std::int64_t k : *writeSet) locks.push_back({k, true});
    std::sort(locks.begin(), locks.end(), [](const Database::ValueLock& a, const Database::ValueLock& b) {
      return a.key != b.key ? a.key < b.key : a.exclusive > b.exclusive;
    });
    locks.erase(std::unique(locks.begin(), locks.end(),
                            [](const Database::ValueLock& a, const Database::ValueLock& b) { return a.key == b.key; }),
                locks.end());
    db.LockValues(locks);
  }

  std::uint64_t holders[kIndexedIdentifierCount] = {};
  std::unordered_map<StationId, unsigned> hits;
  {
    std::vector<std::int64_t> asked;
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < kIndexedIdentifierCount; ++i) {
      if (!id.identity[i]) continue;
      asked.push_back(keys[i]);
      which.push_back(i);
    }
    const std::vector<Vurn::Store::ValueHolders> found = db.Holders(asked, p.candidateValueLimit);
    for (std::size_t k = 0; k < found.size(); ++k) {
      holders[which[k]] = found[k].holders;
      for (StationId s : found[k].stations) ++hits[s];
    }
  }
  for (std::size_t i = 0; i < kIdentifierCount; ++i) {
    if (!id.identity[i]) continue;
    const double base = BaseWeight(p, static_cast<Identifier>(i));
    d.weights[i] = Indexed(i) ? base * ShareFactor(holders[i]) : base;
  }

  // The values whose holders this decision may change and others read: all
  // the report's values but those held so widely that one more holder
  // changes nothing a decision reads. They stay so while this one holds
  // them locked to read, for only a decision that removes a holder (locked
  // to write) could bring them back under the limit.
  std::vector<std::int64_t> fewHeld;
  for (std::size_t i = 0; i < kIndexedIdentifierCount; ++i) {
    if (id.identity[i] && !WidelyHeld(holders[i])) fewHeld.push_back(keys[i]);
  }

  // No station holds a value that could make it a candidate: the report is
  // a new station's, which locks its few-held values to write; so now
  // rather than after reading the rest.
  if (hits.empty()) RequireWriteLocks(fewHeld);

  std::vector<std::pair<StationId, unsigned>> found(hits.begin(), hits.end());
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  if (found.size() > p.maxCandidates) found.resize(p.maxCandidates);
  std::sort(found.begin(), found.end());  // lock stations in id order

  std::vector<StationId> candidateIds;
  for (const auto& f : found) candidateIds.push_back(f.first);
  std::vector<Scored> scored;
  for (Vurn::Store::StationRecord& record : db.LoadStations(candidateIds)) {
    Scored s;
    s.id = record.id;
    s.record = std::move(record);
    if (!UnpackValues(s.record.values, s.values, s.identity)) continue;
    UnpackCounterState(s.record.counterState, &s.counter);
    for (std::size_t i = 0; i < kIdentifierCount; ++i) {
      if (!id.identity[i] || !s.identity[i]) {
        s.outcomes[i] = IdentifierOutcome::kNoIdentity;
      } else if (s.values[i] == id.values[i]) {
        s.outcomes[i] = IdentifierOutcome::kMatched;
        s.matched += d.weights[i];
        if (Hardware(i)) s.hardwareMatched += d.weights[i];
      } else {
        s.outcomes[i] = IdentifierOutcome::kChanged;
        s.changed += d.weights[i];
        if (Hardware(i)) s.hardwareChanged += d.weights[i];
      }
    }
    s.score = s.matched;
    s.fraction = s.matched + s.changed > 0 ? s.matched / (s.matched + s.changed) : 0;
    if (id.hasCounter && p.counterNextWeight > 0 && s.matched > 0 &&
        AheadOnBranch(s.counter, id.counter, id.machine, std::min(p.counterWindow, kScoringCounterWindow))) {
      s.score += p.counterNextWeight;
    }
    scored.push_back(std::move(s));
  }
  std::sort(scored.begin(), scored.end(),
            [](const Scored& a, const Scored& b) { return a.score != b.score ? a.score > b.score : a.id < b.id; });
  for (const Scored& s : scored) d.candidates.push_back({std::to_string(s.id), s.score, s.fraction});

  Scored* best = scored.empty() ? nullptr : &scored[0];
  d.score = best ? best->score : 0;
  d.runnerUp = scored.size() > 1 ? scored[1].score : 0;
  bool clear = best && best->score >= p.matchScore && best->fraction >= p.matchFraction &&
               best->score - d.runnerUp >= p.matchMargin;
  // A fresh counter (a new Windows, a new user) on known hardware: Windows
  // reinstalled changes the name, the C: volume and the folder time and all
  // that is made of them, so the share that matched is judged on the
  // hardware's identifiers alone. Score and lead are asked as ever: a new
  // machine shares no hardware that few stations hold.
  if (!clear && best && id.hasCounter && p.freshCounterOnHardware) {
    const std::optional<std::uint32_t> n = table.Find(id.counter);
    const double hardware = best->hardwareMatched + best->hardwareChanged;
    if (n && *n < p.restartBelow && hardware > 0 && best->hardwareMatched / hardware >= p.matchFraction &&
        best->score >= p.matchScore && best->score - d.runnerUp >= p.matchMargin) {
      clear = true;
    }
  }
  // A clone and the station it was copied from read alike, a virtual
  // machine's copy exactly: between the two, what tells them apart decides.
  if (!clear && scored.size() > 1 && OneFamily(scored[0], scored[1])) {
    if (const int w = FamilyWinner(scored[0], scored[1], id); w >= 0) {
      if (w == 1) std::swap(scored[0], scored[1]);
      if (scored[0].score >= p.matchScore && scored[0].fraction >= p.matchFraction) {
        clear = true;
        d.score = scored[0].score;
        d.runnerUp = scored[1].score;
      } else if (w == 1) {
        std::swap(scored[0], scored[1]);
      }
    }
  }
  // The very report a candidate sent before, received again: that
  // station's, however far its identifiers have moved on since.
  std::optional<Vurn::Store::CounterRecord> sentBefore;
  if (!clear && id.hasCounter && !scored.empty()) {
    std::vector<StationId> asked;
    for (std::size_t i = 0; i < scored.size() && i < kReplayCandidates; ++i) asked.push_back(scored[i].id);
    const std::vector<std::optional<Vurn::Store::CounterRecord>> sent =
        db.FindSentReports(asked, id.counter, id.content);
    for (std::size_t i = 0; i < sent.size(); ++i) {
      if (!sent[i]) continue;
      sentBefore = sent[i];
      std::rotate(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(i),
                  scored.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      clear = true;
      d.score = scored[0].score;
      d.runnerUp = scored.size() > 1 ? scored[1].score : 0;
      break;
    }
  }
  if (clear) {
    d.kind = DecisionKind::kMatched;
  } else if (best && best->score >= p.uncertainScore && best->fraction >= p.uncertainFraction) {
    d.kind = DecisionKind::kUncertain;
  } else {
    d.kind = DecisionKind::kNew;
  }

  Vurn::Store::DecisionRecord record;
  record.content = id.content;
  record.stationTime = id.stationTime;
  if (id.hasCounter) record.counter = id.counter;

  if (d.kind == DecisionKind::kMatched) {
    Scored& s = *best;
    std::copy(std::begin(s.outcomes), std::end(s.outcomes), d.identifiers);
    d.station = std::to_string(s.id);
    const std::uint64_t reportNumber = s.record.reports + 1;
    if (sentBefore) {
      d.counter.verdict = CounterVerdict::kReplay;
      d.counter.n = sentBefore->n;
      d.counter.branch = sentBefore->branch;
      d.counter.fork = s.counter.Kind();
    } else if (id.hasCounter) {
      const StationId station = s.id;
      const StationId forkOf = s.counter.forkOf;
      d.counter = FollowCounter(
          p, table, id, reportNumber,
          [&](std::int32_t value, std::optional<std::uint64_t> content) -> std::optional<SentValue> {
            std::optional<Vurn::Store::CounterRecord> c =
                content ? db.FindSentReport(station, value, *content) : db.FindCounter(station, value);
            // A copy's reports before it was split off are recorded under
            // the station it was copied from.
            if (!c && content && forkOf) {
              c = db.FindSentReport(forkOf, value, *content);
              if (c) c->branch = 0;
            }
            // The same report decided uncertain before (and now taken for
            // this station's) is a replay all the same.
            if (!c && content) {
              c = db.FindSentReport(0, value, *content);
              if (c) return SentValue{0, c->content, 0, false};
            }
            if (!c) return std::nullopt;
            return SentValue{c->n, c->content, c->branch};
          },
          &s.counter);
    }
    // A report that goes on along the copy's branch of a confirmed clone:
    // the copy is another machine, and becomes a station of its own.
    const bool copyLeaves = id.hasCounter && s.counter.forked && s.counter.Kind() == ForkKind::kClone &&
                            (d.counter.verdict == CounterVerdict::kNext || d.counter.verdict == CounterVerdict::kGap) &&
                            d.counter.branch == s.counter.CopyBranch();
    if (copyLeaves) {
      RequireWriteLocks(fewHeld);
      CounterState copy = SplitOffCopy(&s.counter, s.id);
      s.record.counterState = PackCounterState(s.counter);
      db.UpdateStation(s.record);
      const StationId copyId = InsertStation(id, reportKeys, copy);
      for (std::size_t i = 0; i < kIdentifierCount; ++i) {
        d.identifiers[i] = id.identity[i] ? IdentifierOutcome::kNew : IdentifierOutcome::kNoIdentity;
      }
      d.kind = DecisionKind::kNew;
      d.station = std::to_string(copyId);
      d.counter.verdict = CounterVerdict::kFork;
      d.counter.fork = ForkKind::kClone;
      d.counter.forkOf = std::to_string(s.id);
      d.counter.branch = 0;
      record.station = copyId;
    } else {
      if (d.counter.verdict != CounterVerdict::kReplay) {
        std::string values[kIdentifierCount];
        bool identity[kIdentifierCount];
        std::vector<std::int64_t> removed, added;
        for (std::size_t i = 0; i < kIdentifierCount; ++i) {
          // A value with no identity this time (a serial that could not be
          // read) leaves the one the station had.
          const bool take = id.identity[i] || !s.identity[i];
          values[i] = take ? id.values[i] : s.values[i];
          identity[i] = take ? id.identity[i] : s.identity[i];
          if (Indexed(i) && s.identity[i] && (values[i] != s.values[i] || !identity[i])) {
            removed.push_back(ValueDigest(static_cast<Identifier>(i), s.values[i]));
          }
        }
        // A holder removed may bring a value under the limit, so every value
        // a station leaves is locked to write; one it joins only when few
        // hold it.
        std::vector<std::int64_t> changing = removed;
        for (std::size_t i = 0; i < kIndexedIdentifierCount; ++i) {
          if (!identity[i] || (s.identity[i] && values[i] == s.values[i])) continue;
          added.push_back(keys[i]);
          if (!WidelyHeld(holders[i])) changing.push_back(keys[i]);
        }
        RequireWriteLocks(changing);
        ApplyValues(removed, added, s.id);
        s.record.values = PackValues(values, identity);
      }
      s.record.reports = reportNumber;
      s.record.counterState = PackCounterState(s.counter);
      db.UpdateStation(s.record);
      record.station = s.id;
    }
  } else if (d.kind == DecisionKind::kNew) {
    for (std::size_t i = 0; i < kIdentifierCount; ++i) {
      d.identifiers[i] = id.identity[i] ? IdentifierOutcome::kNew : IdentifierOutcome::kNoIdentity;
    }
    CounterState counter;
    if (id.hasCounter) {
      d.counter = FirstCounter(table, id, &counter);
      // A counter that goes on from a candidate's: the candidate's disk or
      // registry was copied onto this other machine.
      if (best && d.counter.n && *d.counter.n >= p.restartBelow) {
        const bool sent = db.FindCounter(best->id, id.counter).has_value();
        if (sent || AheadOnBranch(best->counter, id.counter, id.machine, p.counterWindow)) {
          d.counter.verdict = CounterVerdict::kFork;
          d.counter.fork = ForkKind::kClone;
          d.counter.forkOf = std::to_string(best->id);
          counter.forkOf = best->id;
        }
      }
    }
    // Two decisions that see one new station at once both lock its
    // few-held values to write: the second then finds the station the
    // first made. (Two reports that share only widely held values find no
    // candidate through them in any order.)
    RequireWriteLocks(fewHeld);
    const StationId station = InsertStation(id, reportKeys, counter);
    d.station = std::to_string(station);
    record.station = station;
  } else {
    std::copy(std::begin(best->outcomes), std::end(best->outcomes), d.identifiers);
    d.counter.verdict = CounterVerdict::kNone;
    // Whose it is stays open, but the same report decided before is a
    // replay all the same.
    if (id.hasCounter && db.FindSentReport(0, id.counter, id.content)) d.counter.verdict = CounterVerdict::kReplay;
  }
  record.decision = DecisionName(d.kind);
  record.score = d.score;
  record.verdict = VerdictName(d.counter.verdict);
  record.n = d.counter.n;
  record.branch = d.counter.branch;
  record.detail = DecisionToJson(d);
  db.InsertDecision(record, nullptr);
  return d;
}

Recogniser::Recogniser(Store& store, Parameters parameters) : impl_(std::make_unique<Impl>(store, parameters)) {}
Recogniser::~Recogniser() = default;

const Parameters& Recogniser::parameters() const { return impl_->parameters; }

namespace {

Decision NotOpened(const Server::OpenedReport& report) {
  Decision d;
  d.status = RecogniseStatus::kNotOpened;
  d.openStatus = report.status;
  d.error = report.Message();
  return d;
}

}  // namespace

Decision Recogniser::Recognise(const Server::OpenedReport& report) {
  if (!report.ok()) return NotOpened(report);
  const ReportIdentity id = IdentityOf(report);
  std::vector<std::int64_t> writeSet;
  impl_->writeSet = &writeSet;
  impl_->batch = false;
  for (int attempt = 0, relocks = 0;; ++attempt) {
    try {
      impl_->db.Begin();
      Decision d = impl_->Decide(id);
      const std::vector<std::uint64_t> ids = impl_->db.Commit();
      if (!ids.empty()) d.decisionId = ids.front();
      return d;
    } catch (const NeedsWriteLock&) {
      impl_->db.Rollback();
      --attempt;
      if (++relocks <= kRelocks) continue;
      Decision d;
      d.status = RecogniseStatus::kStoreBusy;
      d.error = "the station's values changed under every run of the decision";
      return d;
    } catch (const StoreFailure& f) {
      impl_->db.Rollback();
      if (f.kind() == FailureKind::kRetry && attempt < kRetries) continue;
      Decision d;
      d.status = StatusOf(f.kind());
      d.error = f.what();
      return d;
    } catch (const std::exception& e) {
      impl_->db.Rollback();
      Decision d;
      d.status = RecogniseStatus::kStoreError;
      d.error = e.what();
      return d;
    }
  }
}

std::vector<Decision> Recogniser::RecogniseBatch(const std::vector<Server::OpenedReport>& reports) {
  std::vector<ReportIdentity> ids(reports.size());
  for (std::size_t i = 0; i < reports.size(); ++i) {
    if (reports[i].ok()) ids[i] = IdentityOf(reports[i]);
  }
  // One write set a report: the values its decision holds locked to write.
  std::vector<std::vector<std::int64_t>> writeSets(reports.size());
  impl_->batch = true;
  for (int attempt = 0;; ++attempt) {
    std::vector<Decision> out;
    out.reserve(reports.size());
    try {
      impl_->db.Begin();
      if (impl_->db.LocksValues()) {
        std::vector<Vurn::Store::Database::ValueLock> locks;
        for (std::size_t i = 0; i < reports.size(); ++i) {
          if (!reports[i].ok()) continue;
          std::vector<std::int64_t>& held = writeSets[i];
          for (std::size_t j = 0; j < kIndexedIdentifierCount; ++j) {
            if (!ids[i].identity[j]) continue;
            held.push_back(ValueDigest(static_cast<Identifier>(j), ids[i].values[j]));
          }
          // A run before may have added a station's old values: they are
          // taken here too.
          std::sort(held.begin(), held.end());
          held.erase(std::unique(held.begin(), held.end()), held.end());
          for (std::int64_t k : held) locks.push_back({k, true});
        }
        std::sort(locks.begin(), locks.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
        locks.erase(std::unique(locks.begin(), locks.end(), [](const auto& a, const auto& b) { return a.key == b.key; }),
                    locks.end());
        impl_->db.LockValues(locks);
      }
      for (std::size_t i = 0; i < reports.size(); ++i) {
        impl_->writeSet = &writeSets[i];
        out.push_back(reports[i].ok() ? impl_->Decide(ids[i]) : NotOpened(reports[i]));
      }
      const std::vector<std::uint64_t> decided = impl_->db.Commit();
      // Each decided report recorded one decision, in order.
      std::size_t next = 0;
      for (Decision& d : out) {
        if (d.status == RecogniseStatus::kRecognised && next < decided.size()) d.decisionId = decided[next++];
      }
      return out;
    } catch (const std::exception& e) {
      impl_->db.Rollback();
      const auto* f = dynamic_cast<const StoreFailure*>(&e);
      if (f && f->kind() == FailureKind::kRetry && attempt < kRetries) continue;
      out.clear();
      for (const Server::OpenedReport& r : reports) {
        if (!r.ok()) {
          out.push_back(NotOpened(r));
          continue;
        }
        Decision d;
        d.status = f ? StatusOf(f->kind()) : RecogniseStatus::kStoreError;
        d.error = e.what();
        out.push_back(std::move(d));
      }
      return out;
    }
  }
}

std::vector<StationSummary> Recogniser::ListStations(const std::string& after, std::size_t limit, std::string* error) {
  std::vector<StationSummary> out;
  try {
    for (const auto& r : impl_->db.ListStations(after.empty() ? 0 : ParseStationId(after), limit)) {
      out.push_back(SummaryOf(r));
    }
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    out.clear();
  }
  return out;
}

std::optional<StationSummary> Recogniser::GetStation(const std::string& station, std::string* error) {
  const StationId id = ParseStationId(station);
  if (id <= 0) return std::nullopt;
  try {
    auto list = impl_->db.ListStations(id - 1, 1);
    if (list.empty() || list[0].id != id) return std::nullopt;
    return SummaryOf(list[0]);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

std::vector<HistoryEntry> Recogniser::History(const std::string& station, std::size_t limit, std::string* error) {
  std::vector<HistoryEntry> out;
  const StationId id = ParseStationId(station);
  if (id <= 0) return out;
  try {
    for (const auto& r : impl_->db.History(id, limit)) {
      HistoryEntry h;
      h.decisionId = r.id;
      h.decision = r.decision;
      h.station = station;
      h.score = r.score;
      h.verdict = r.verdict;
      h.n = r.n;
      h.stationTime = r.stationTime;
      h.detail = r.detail;
      out.push_back(std::move(h));
    }
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    out.clear();
  }
  return out;
}

std::unique_ptr<Store> OpenStore(const std::string& url, std::string* error) {
  try {
    return Vurn::Store::OpenDatabase(url);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return nullptr;
  }
}

}  // namespace Vurn::Recognition
