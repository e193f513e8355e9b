// Decisions against a real store of each kind: matching, churn, ties,
// placeholders, shared values, the counter's verdicts and clones.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "machines.h"
#include "store_fixture.h"

namespace RecognitionTest {
namespace {

using Vurn::Recognition::CounterVerdict;
using Vurn::Recognition::Decision;
using Vurn::Recognition::DecisionKind;
using Vurn::Recognition::ForkKind;
using Vurn::Recognition::Identifier;
using Vurn::Recognition::IdentifierOutcome;
using Vurn::Recognition::kIdentifierCount;

// The identifiers a decision says changed, by name.
std::set<std::string> Changed(const Decision& d) {
  std::set<std::string> out;
  for (std::size_t i = 0; i < kIdentifierCount; ++i) {
    if (d.identifiers[i] == IdentifierOutcome::kChanged) out.insert(Vurn::Recognition::IdentifierName(static_cast<Identifier>(i)));
  }
  return out;
}

IdentifierOutcome Outcome(const Decision& d, Identifier id) { return d.identifiers[static_cast<std::size_t>(id)]; }
double Weight(const Decision& d, Identifier id) { return d.weights[static_cast<std::size_t>(id)]; }

using DecisionTest = StoreTest;

TEST_P(DecisionTest, ANewStationIsMatchedAfterwardsAndItsCounterFollowed) {
  const Machine m = MachineNumber(1);
  const Decision first = recogniser_->Recognise(ReportOf(m, 0, TimeOf(0)));
  ASSERT_TRUE(first.ok()) << first.error;
  EXPECT_EQ(first.kind, DecisionKind::kNew);
  EXPECT_EQ(first.counter.verdict, CounterVerdict::kFirst);
  ASSERT_TRUE(first.counter.n);
  EXPECT_EQ(*first.counter.n, 0u);
  for (std::uint32_t n = 1; n <= 3; ++n) {
    const Decision d = recogniser_->Recognise(ReportOf(m, n, TimeOf(static_cast<int>(n))));
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.kind, DecisionKind::kMatched);
    EXPECT_EQ(d.station, first.station);
    EXPECT_EQ(d.counter.verdict, CounterVerdict::kNext);
    EXPECT_EQ(*d.counter.n, n);
    EXPECT_TRUE(Changed(d).empty());
  }
  EXPECT_EQ(StationCount(), 1u);
  EXPECT_EQ(ReportsOf(first.station), 4u);
  std::string error;
  const auto history = recogniser_->History(first.station, 100, &error);
  ASSERT_EQ(history.size(), 4u) << error;
  EXPECT_EQ(history[0].decision, "new");
  EXPECT_EQ(history[3].verdict, "next");
  EXPECT_EQ(history[3].stationTime, TimeOf(3));
}

TEST_P(DecisionTest, MachinesInterleavedKeepTheirOwnStations) {
  std::vector<std::string> stations;
  for (int k = 0; k < 5; ++k) {
    const Decision d = recogniser_->Recognise(ReportOf(MachineNumber(k), 0, TimeOf(k)));
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.kind, DecisionKind::kNew) << k;
    stations.push_back(d.station);
  }
  EXPECT_EQ(std::set<std::string>(stations.begin(), stations.end()).size(), 5u);
  for (int round = 1; round <= 2; ++round) {
    for (int k = 4; k >= 0; --k) {
      const Decision d = recogniser_->Recognise(ReportOf(MachineNumber(k), static_cast<std::uint32_t>(round), TimeOf(round * 10 + k)));
      ASSERT_TRUE(d.ok()) << d.error;
      EXPECT_EQ(d.kind, DecisionKind::kMatched);
      EXPECT_EQ(d.station, stations[static_cast<std::size_t>(k)]);
      EXPECT_EQ(d.counter.verdict, CounterVerdict::kNext);
    }
  }
}

// One change of a machine, and the identifiers it changes by the format
// page's table of what follows from what.
struct Churn {
  const char* name;
  void (*apply)(Machine*);
  std::set<std::string> changed;
};

TEST_P(DecisionTest, OneChangeIsMatchedWithWhatChangedAndTheStationTakesTheNewValues) {
  const Churn cases[] = {
      {"rename", [](Machine* m) { m->computer = "RENAMED"; }, {"1", "41", "44"}},
      {"disk", [](Machine* m) { m->diskSerial = "NEW-DISK"; }, {"42", "44", "45", "46", "47", "B"}},
      {"adapter", [](Machine* m) { m->macs = "00:AA:BB:CC"; }, {"28", "41", "42", "44"}},
      {"reinstall", [](Machine* m) { m->folderTime = "2012-01-01"; }, {"43", "44", "45", "47", "F"}},
      {"mainboard", [](Machine* m) { m->uuid = "NEW-UUID"; m->board = "NEW-BOARD"; }, {"45", "46", "47", "C", "D"}},
      {"updates", [](Machine* m) { m->browser = "IE9.0"; m->windows = "2.6.1.7601.1.0.1.257"; m->hostPath = "C:\\j7\\java.exe"; },
       {"35", "36", "K"}},
  };
  int seed = 100;
  for (const Churn& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m = MachineNumber(++seed);
    const Decision first = recogniser_->Recognise(ReportOf(m, 0, TimeOf(0)));
    ASSERT_EQ(first.kind, DecisionKind::kNew);
    c.apply(&m);
    const Decision changed = recogniser_->Recognise(ReportOf(m, 1, TimeOf(1)));
    ASSERT_TRUE(changed.ok()) << changed.error;
    EXPECT_EQ(changed.kind, DecisionKind::kMatched);
    EXPECT_EQ(changed.station, first.station);
    EXPECT_EQ(Changed(changed), c.changed);
    EXPECT_EQ(changed.counter.verdict, CounterVerdict::kNext);
    const Decision after = recogniser_->Recognise(ReportOf(m, 2, TimeOf(2)));
    EXPECT_EQ(after.station, first.station);
    EXPECT_TRUE(Changed(after).empty());
  }
}

// Windows reinstalled on a machine that reads little (no disk serial, no
// firmware table): the name's volume, the folder time and every digest made
// of them change, a later Windows and Java come with it, and the counter
// starts afresh. The share that matched is then judged on the hardware
// alone, which still matches; a new machine of the same model, whose
// counter is as fresh, shares only the model's values.
TEST_P(DecisionTest, WindowsReinstalledOnTheSameHardwareKeepsItsStation) {
  Machine m = MachineNumber(12);
  m.diskSerial = m.uuid = m.board = "";
  Machine other = MachineNumber(13);  // of the same model, known before
  other.cpuid = m.cpuid;
  other.diskSerial = other.uuid = other.board = "";
  const std::string otherStation = recogniser_->Recognise(ReportOf(other, 0, TimeOf(0))).station;
  std::string station;
  for (std::uint32_t n = 0; n <= 5; ++n) station = recogniser_->Recognise(ReportOf(m, n, TimeOf(static_cast<int>(n)))).station;
  ASSERT_NE(station, otherStation);
  Machine reinstalled = m;
  reinstalled.computer = "PC-12 on a new volume";
  reinstalled.folderTime = "2013-05-06 07:08:09";
  reinstalled.windows = "2.6.1.7601.1.0.1.768";  // a later service pack, browser and Java came with it
  reinstalled.browser = "IE11.0.9600";
  reinstalled.hostPath = "C:\\Program Files\\Java\\jre7\\bin\\java.exe";
  const Decision d = recogniser_->Recognise(ReportOf(reinstalled, 0, TimeOf(10)));
  ASSERT_TRUE(d.ok()) << d.error;
  EXPECT_EQ(d.kind, DecisionKind::kMatched);
  EXPECT_EQ(d.station, station);
  EXPECT_EQ(d.counter.verdict, CounterVerdict::kRestart);
  ASSERT_FALSE(d.candidates.empty());
  EXPECT_LT(d.candidates[0].matchedFraction, parameters_.matchFraction);  // not on all identifiers
  EXPECT_EQ(recogniser_->Recognise(ReportOf(reinstalled, 1, TimeOf(11))).counter.verdict, CounterVerdict::kNext);

  // Another machine of the model, new, with as fresh a counter.
  Machine third = MachineNumber(14);
  third.cpuid = m.cpuid;
  third.diskSerial = third.uuid = third.board = "";
  const Decision fresh = recogniser_->Recognise(ReportOf(third, 0, TimeOf(12)));
  EXPECT_EQ(fresh.kind, DecisionKind::kNew);
  EXPECT_EQ(StationCount(), 3u);
}

TEST_P(DecisionTest, ATieBetweenTwoStationsIsUncertainAndChangesNoStation) {
  // Two stations of one hardware that differ in name and adapter, made
  // apart by a recogniser that never matches.
  Vurn::Recognition::Parameters never;
  never.matchScore = 1e9;
  never.uncertainScore = 1e9;
  Vurn::Recognition::Recogniser seeding(*store_, never);
  Machine x = MachineNumber(7), y = MachineNumber(7);
  x.computer = "PC-X";
  x.macs = "MAC-X";
  y.computer = "PC-Y";
  y.macs = "MAC-Y";
  const Decision dx = seeding.Recognise(ReportOf(x, 0, TimeOf(0)));
  const Decision dy = seeding.Recognise(ReportOf(y, 0, TimeOf(1)));
  ASSERT_EQ(dx.kind, DecisionKind::kNew);
  ASSERT_EQ(dy.kind, DecisionKind::kNew);

  Machine z = MachineNumber(7);
  z.computer = "PC-Z";
  z.macs = "MAC-Z";
  const Decision d = recogniser_->Recognise(ReportOf(z, 5, TimeOf(2)));
  ASSERT_TRUE(d.ok()) << d.error;
  EXPECT_EQ(d.kind, DecisionKind::kUncertain);
  EXPECT_EQ(d.station, "");
  ASSERT_EQ(d.candidates.size(), 2u);
  EXPECT_EQ(d.candidates[0].score, d.candidates[1].score);
  EXPECT_EQ((std::set<std::string>{d.candidates[0].station, d.candidates[1].station}),
            (std::set<std::string>{dx.station, dy.station}));
  EXPECT_EQ(d.counter.verdict, CounterVerdict::kNone);
  EXPECT_EQ(StationCount(), 2u);
  EXPECT_EQ(ReportsOf(dx.station), 1u);
  EXPECT_EQ(ReportsOf(dy.station), 1u);
  // Each of the two is still recognised on its own.
  EXPECT_EQ(recogniser_->Recognise(ReportOf(x, 1, TimeOf(3))).station, dx.station);
  EXPECT_EQ(recogniser_->Recognise(ReportOf(y, 1, TimeOf(4))).station, dy.station);
}

TEST_P(DecisionTest, PlaceholderValuesFindNoCandidateAndWeighNothing) {
  Machine a = MachineNumber(1), b = MachineNumber(2);
  for (Machine* m : {&a, &b}) {
    m->diskSerial = "Default string";
    m->uuid = "03000200-0400-0500-0006-000700080009";
    m->board = "To Be Filled By O.E.M.";
  }
  ASSERT_EQ(recogniser_->Recognise(ReportOf(a, 0, TimeOf(0))).kind, DecisionKind::kNew);
  const Decision d = recogniser_->Recognise(ReportOf(b, 0, TimeOf(1)));
  EXPECT_EQ(d.kind, DecisionKind::kNew);
  // Every value the two share is a placeholder or one every station has
  // (the VM kind and the soft identifiers, never looked up).
  for (const auto& c : d.candidates) EXPECT_LT(c.score, 1.0) << c.station;
  for (Identifier id : {Identifier::kDiskSerial, Identifier::kUuid, Identifier::kBoard}) {
    EXPECT_EQ(Outcome(d, id), IdentifierOutcome::kNoIdentity);
    EXPECT_EQ(Weight(d, id), 0.0);
  }
  EXPECT_EQ(Outcome(d, Identifier::kCpuid), IdentifierOutcome::kNew);
}

TEST_P(DecisionTest, AValueWeighsLessTheMoreStationsHoldIt) {
  // Five machines of one model: one processor and one board.
  for (int k = 0; k < 5; ++k) {
    Machine m = MachineNumber(k);
    m.cpuid = "MODEL-CPU";
    m.board = "MODEL-BOARD";
    ASSERT_EQ(recogniser_->Recognise(ReportOf(m, 0, TimeOf(k))).kind, DecisionKind::kNew);
  }
  Machine sixth = MachineNumber(9);
  sixth.cpuid = "MODEL-CPU";
  sixth.board = "MODEL-BOARD";
  const Decision d = recogniser_->Recognise(ReportOf(sixth, 0, TimeOf(9)));
  EXPECT_EQ(d.kind, DecisionKind::kNew);
  // Held by five: 1 / (1 + 4 / sharedHalfWeight) of the base weight.
  const double factor = 1.0 / (1.0 + 4.0 / parameters_.sharedHalfWeight);
  EXPECT_DOUBLE_EQ(Weight(d, Identifier::kCpuid), parameters_.weightCpuid * factor);
  EXPECT_DOUBLE_EQ(Weight(d, Identifier::kBoard), parameters_.weightBoard * factor);
  // A value no station holds keeps its whole weight.
  EXPECT_DOUBLE_EQ(Weight(d, Identifier::kStationKey), parameters_.weightStationKey);
  EXPECT_DOUBLE_EQ(Weight(d, Identifier::kUuid), parameters_.weightUuid);
}

// One report of a stream: the counter n, the report's time and what the
// counter's verdict must be.
struct Step {
  std::uint32_t n;
  int time;
  CounterVerdict verdict;
  std::uint32_t gap;
  ForkKind fork;
};

// Sends one machine's reports in order and holds each verdict to its step.
void ExpectVerdicts(Vurn::Recognition::Recogniser& recogniser, const Machine& m, const std::vector<Step>& steps) {
  std::string station;
  for (const Step& s : steps) {
    SCOPED_TRACE("n " + std::to_string(s.n) + " at " + std::to_string(s.time));
    const Decision d = recogniser.Recognise(ReportOf(m, s.n, TimeOf(s.time)));
    ASSERT_TRUE(d.ok()) << d.error;
    ASSERT_NE(d.kind, DecisionKind::kUncertain);
    if (station.empty()) station = d.station;
    EXPECT_EQ(d.station, station);
    EXPECT_EQ(d.counter.verdict, s.verdict);
    ASSERT_TRUE(d.counter.n);
    EXPECT_EQ(*d.counter.n, s.n);
    if (s.verdict == CounterVerdict::kGap) {
      EXPECT_EQ(d.counter.gap, s.gap);
    }
    EXPECT_EQ(d.counter.fork, s.fork);
  }
}

TEST_P(DecisionTest, TheCounterVerdicts) {
  const Machine m = MachineNumber(3);
  ExpectVerdicts(*recogniser_, m, {
      {0, 0, CounterVerdict::kFirst, 0, ForkKind::kNone},
      {1, 1, CounterVerdict::kNext, 0, ForkKind::kNone},
      {4, 4, CounterVerdict::kGap, 2, ForkKind::kNone},      // 2 and 3 went elsewhere
      {4, 4, CounterVerdict::kReplay, 0, ForkKind::kNone},   // the same report again
      {1, 1, CounterVerdict::kReplay, 0, ForkKind::kNone},   // an older one again
      {5, 5, CounterVerdict::kNext, 0, ForkKind::kNone},
      {3, 50, CounterVerdict::kFork, 0, ForkKind::kPending}, // restored to a backup taken at 2
      {4, 51, CounterVerdict::kNext, 0, ForkKind::kRestore}, // only the restored line goes on
      {0, 60, CounterVerdict::kRestart, 0, ForkKind::kRestore},  // a new Windows user
      {1, 61, CounterVerdict::kNext, 0, ForkKind::kRestore},
  });
}

// Two Windows users of one machine: each counter runs through the values
// the other sent, with other content. The same report again is a replay
// whichever branch its value would also continue, and a value ahead of both
// goes on the nearer one.
TEST_P(DecisionTest, TwoUsersCountersStayApartAndTheirReplaysAreFlagged) {
  const Machine m = MachineNumber(7);
  ExpectVerdicts(*recogniser_, m, {
      {0, 0, CounterVerdict::kFirst, 0, ForkKind::kNone},
      {1, 1, CounterVerdict::kNext, 0, ForkKind::kNone},
      {2, 2, CounterVerdict::kNext, 0, ForkKind::kNone},
      {3, 3, CounterVerdict::kNext, 0, ForkKind::kNone},
      {4, 4, CounterVerdict::kNext, 0, ForkKind::kNone},
      {5, 5, CounterVerdict::kNext, 0, ForkKind::kNone},
      {0, 10, CounterVerdict::kRestart, 0, ForkKind::kNone},  // the second user's first report
      {1, 11, CounterVerdict::kNext, 0, ForkKind::kNone},
      {3, 3, CounterVerdict::kReplay, 0, ForkKind::kNone},    // the first user's, again: also 2 ahead of the second's
      {2, 12, CounterVerdict::kNext, 0, ForkKind::kNone},
      {6, 13, CounterVerdict::kNext, 0, ForkKind::kNone},
      {3, 14, CounterVerdict::kNext, 0, ForkKind::kNone},
      {8, 15, CounterVerdict::kGap, 1, ForkKind::kNone},      // the first user's: 1 ahead of it, 4 of the second's
      {4, 16, CounterVerdict::kNext, 0, ForkKind::kNone},     // so the second user's line is where it was
      {1, 11, CounterVerdict::kReplay, 0, ForkKind::kNone},   // the second user's, again: sent first by the first
  });
}

// A station with a second user, whose counter stands far behind: a value
// the first user sent, sent again with other content, is a fork of the
// first user's line, not a long gap on the second's.
TEST_P(DecisionTest, AValueSentBeforeFarPastTheOtherUsersLineIsAFork) {
  std::vector<Step> steps = {{0, 0, CounterVerdict::kFirst, 0, ForkKind::kNone}};
  for (std::uint32_t n = 1; n <= 20; ++n) steps.push_back({n, static_cast<int>(n), CounterVerdict::kNext, 0, ForkKind::kNone});
  steps.push_back({0, 30, CounterVerdict::kRestart, 0, ForkKind::kNone});  // the second user
  steps.push_back({1, 31, CounterVerdict::kNext, 0, ForkKind::kNone});
  steps.push_back({18, 40, CounterVerdict::kFork, 0, ForkKind::kPending});  // the registry copied at 18
  steps.push_back({2, 41, CounterVerdict::kNext, 0, ForkKind::kPending});   // the second user goes on
  ExpectVerdicts(*recogniser_, MachineNumber(9), steps);
}

TEST_P(DecisionTest, ACounterAtItsEndStaysThereWithoutAlarm) {
  const Machine m = MachineNumber(4);
  const Decision first = recogniser_->Recognise(ReportOf(m, 4294967295u, TimeOf(0)));
  EXPECT_EQ(first.counter.verdict, CounterVerdict::kFirst);
  ASSERT_TRUE(first.counter.n);
  EXPECT_EQ(*first.counter.n, 4294967295u);
  for (int k = 1; k <= 2; ++k) {
    const Decision again = recogniser_->Recognise(ReportOf(m, 4294967295u, TimeOf(k)));
    EXPECT_EQ(again.counter.verdict, CounterVerdict::kNext);
    EXPECT_EQ(again.counter.fork, ForkKind::kNone);
  }
  // A counter value this recogniser cannot place (a new station's at n of
  // millions): no verdict is guessed.
  const Decision far = recogniser_->Recognise(ReportOf(MachineNumber(40), 5000000u, TimeOf(3)));
  EXPECT_EQ(far.counter.verdict, CounterVerdict::kFirst);
  EXPECT_FALSE(far.counter.n);
  const Decision farther = recogniser_->Recognise(ReportOf(MachineNumber(40), 5000001u, TimeOf(4)));
  EXPECT_EQ(farther.kind, DecisionKind::kMatched);
  EXPECT_EQ(farther.counter.verdict, CounterVerdict::kUnknown);
}

// A virtual machine copied (another adapter address, all else the same),
// which went on first along the original's counter: the fork is flagged
// when the original comes back to a value the copy sent, and once both go
// on the copy becomes a station of its own, each then followed apart.
TEST_P(DecisionTest, AVirtualMachineClonedBecomesAStationOfItsOwnOnceBothGoOn) {
  Machine original = MachineNumber(5);
  std::string station;
  for (std::uint32_t n = 0; n <= 5; ++n) station = recogniser_->Recognise(ReportOf(original, n, TimeOf(static_cast<int>(n)))).station;
  Machine clone = original;  // the hypervisor gave it another adapter address
  clone.macs = "CLONED-MAC";
  const Decision c6 = recogniser_->Recognise(ReportOf(clone, 6, TimeOf(100)));
  ASSERT_EQ(c6.kind, DecisionKind::kMatched);
  EXPECT_EQ(c6.station, station);
  EXPECT_EQ(c6.counter.verdict, CounterVerdict::kNext);
  const Decision o6 = recogniser_->Recognise(ReportOf(original, 6, TimeOf(101)));
  EXPECT_EQ(o6.station, station);
  EXPECT_EQ(o6.counter.verdict, CounterVerdict::kFork);
  EXPECT_EQ(o6.counter.fork, ForkKind::kPending);
  // Both went on: the clone is confirmed, and the copy leaves.
  const Decision c7 = recogniser_->Recognise(ReportOf(clone, 7, TimeOf(102)));
  ASSERT_TRUE(c7.ok()) << c7.error;
  EXPECT_EQ(c7.kind, DecisionKind::kNew);
  EXPECT_NE(c7.station, station);
  EXPECT_EQ(c7.counter.verdict, CounterVerdict::kFork);
  EXPECT_EQ(c7.counter.fork, ForkKind::kClone);
  EXPECT_EQ(c7.counter.forkOf, station);
  std::string error;
  const auto copy = recogniser_->GetStation(c7.station, &error);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->forkOf, station);
  EXPECT_EQ(copy->branches, 1u);
  EXPECT_EQ(StationCount(), 2u);
  const Step after[] = {
      {7, 103, CounterVerdict::kNext, 0, ForkKind::kNone},  // the original
      {8, 104, CounterVerdict::kNext, 0, ForkKind::kNone},  // the copy
      {8, 105, CounterVerdict::kNext, 0, ForkKind::kNone},  // the original
      {8, 104, CounterVerdict::kReplay, 0, ForkKind::kNone},  // the copy's report again
      {10, 106, CounterVerdict::kGap, 1, ForkKind::kNone},  // the copy
  };
  const Machine* machine[] = {&original, &clone, &original, &clone, &clone};
  for (std::size_t i = 0; i < std::size(after); ++i) {
    SCOPED_TRACE(i);
    const Decision d = recogniser_->Recognise(ReportOf(*machine[i], after[i].n, TimeOf(after[i].time)));
    ASSERT_EQ(d.kind, DecisionKind::kMatched);
    EXPECT_EQ(d.station, machine[i] == &original ? station : c7.station);
    EXPECT_EQ(d.counter.verdict, after[i].verdict);
    EXPECT_EQ(d.counter.gap, after[i].gap);
    EXPECT_EQ(d.counter.fork, after[i].fork);
  }
  const auto s = recogniser_->GetStation(station, &error);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->fork, ForkKind::kNone);
  EXPECT_EQ(s->branches, 1u);
  EXPECT_EQ(s->forkOf, "");
}

// A disk image on a second machine that still reads much as the first (the
// same model, another adapter): each machine goes on along its own line,
// also where the other's line stands nearer, and the copy is the one that
// leaves.
TEST_P(DecisionTest, EachMachineOfACloneGoesOnAlongItsOwnLine) {
  const Machine original = MachineNumber(11);
  Machine copy = original;
  copy.macs = "00:CC:CC:CC:CC:CC";
  std::string station;
  for (std::uint32_t n = 0; n <= 6; ++n) station = recogniser_->Recognise(ReportOf(original, n, TimeOf(static_cast<int>(n)))).station;
  EXPECT_EQ(recogniser_->Recognise(ReportOf(copy, 6, TimeOf(10))).counter.verdict, CounterVerdict::kFork);
  EXPECT_EQ(recogniser_->Recognise(ReportOf(copy, 7, TimeOf(11))).counter.verdict, CounterVerdict::kNext);
  // The original's 7 went to another server: 8 is one past the copy's line
  // but the original's own, two past.
  const Decision o8 = recogniser_->Recognise(ReportOf(original, 8, TimeOf(12)));
  EXPECT_EQ(o8.station, station);
  EXPECT_EQ(o8.counter.verdict, CounterVerdict::kGap);
  EXPECT_EQ(o8.counter.fork, ForkKind::kClone);
  const Decision c8 = recogniser_->Recognise(ReportOf(copy, 8, TimeOf(13)));
  EXPECT_EQ(c8.kind, DecisionKind::kNew);
  EXPECT_EQ(c8.counter.forkOf, station);
  const Decision o9 = recogniser_->Recognise(ReportOf(original, 9, TimeOf(14)));
  EXPECT_EQ(o9.station, station);
  EXPECT_EQ(o9.counter.verdict, CounterVerdict::kNext);
  const Decision c9 = recogniser_->Recognise(ReportOf(copy, 9, TimeOf(15)));
  EXPECT_EQ(c9.station, c8.station);
  EXPECT_EQ(c9.counter.verdict, CounterVerdict::kNext);
}

// A copy that reads exactly as its original: only the counter tells them
// apart, and where it cannot (both lines stand at one value) the decision
// is uncertain rather than a guess.
TEST_P(DecisionTest, AnExactCopyIsToldApartByItsCounterAlone) {
  const Machine m = MachineNumber(8);
  std::string station;
  for (std::uint32_t n = 0; n <= 5; ++n) station = recogniser_->Recognise(ReportOf(m, n, TimeOf(static_cast<int>(n)))).station;
  recogniser_->Recognise(ReportOf(m, 6, TimeOf(100)));  // the first
  recogniser_->Recognise(ReportOf(m, 7, TimeOf(101)));
  const Decision fork = recogniser_->Recognise(ReportOf(m, 6, TimeOf(102)));  // the second
  EXPECT_EQ(fork.counter.verdict, CounterVerdict::kFork);
  EXPECT_EQ(recogniser_->Recognise(ReportOf(m, 8, TimeOf(103))).counter.fork, ForkKind::kClone);  // the first goes on
  const Decision leaves = recogniser_->Recognise(ReportOf(m, 7, TimeOf(104)));  // and the second
  EXPECT_EQ(leaves.kind, DecisionKind::kNew);
  EXPECT_EQ(leaves.counter.forkOf, station);
  // The lines stand at 8 and 7: 9 is one ahead of the first, two of the
  // second; then 8 and 9 can only be the second's.
  struct {
    std::uint32_t n;
    int time;
    std::string station;
  } const steps[] = {{9, 105, station}, {8, 106, leaves.station}, {9, 107, leaves.station}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.n);
    const Decision d = recogniser_->Recognise(ReportOf(m, step.n, TimeOf(step.time)));
    EXPECT_EQ(d.kind, DecisionKind::kMatched);
    EXPECT_EQ(d.station, step.station);
    EXPECT_EQ(d.counter.verdict, CounterVerdict::kNext);
  }
  // Both at 9 now: a 10 could be either's; and that report again is a
  // replay, though of no station.
  EXPECT_EQ(recogniser_->Recognise(ReportOf(m, 10, TimeOf(108))).kind, DecisionKind::kUncertain);
  const Decision again = recogniser_->Recognise(ReportOf(m, 10, TimeOf(108)));
  EXPECT_EQ(again.kind, DecisionKind::kUncertain);
  EXPECT_EQ(again.counter.verdict, CounterVerdict::kReplay);
}

// A station renamed, then given another network card, a Windows folder
// time moved by an update and another disk, one report after another: each
// step matches. An old
// report sent again now shares too little with the station to match on its
// identifiers, but it is the station's own report, and a replay.
TEST_P(DecisionTest, AnOldReportAgainIsTheStationsReplayAfterItsIdentifiersMovedOn) {
  Machine m = MachineNumber(10);
  std::string station;
  for (std::uint32_t n = 0; n <= 3; ++n) station = recogniser_->Recognise(ReportOf(m, n, TimeOf(static_cast<int>(n)))).station;
  const Vurn::Server::OpenedReport old = ReportOf(m, 1, TimeOf(1));
  m.computer = "RENAMED";
  EXPECT_EQ(recogniser_->Recognise(ReportOf(m, 4, TimeOf(4))).station, station);
  m.macs = "00:AA:BB:CC:DD:EE";
  EXPECT_EQ(recogniser_->Recognise(ReportOf(m, 5, TimeOf(5))).station, station);
  m.folderTime = "REINSTALLED";
  EXPECT_EQ(recogniser_->Recognise(ReportOf(m, 6, TimeOf(6))).station, station);
  m.diskSerial = "NEW-DISK";
  EXPECT_EQ(recogniser_->Recognise(ReportOf(m, 7, TimeOf(7))).station, station);
  const Decision d = recogniser_->Recognise(old);
  EXPECT_EQ(d.kind, DecisionKind::kMatched);
  EXPECT_EQ(d.station, station);
  EXPECT_EQ(d.counter.verdict, CounterVerdict::kReplay);
  ASSERT_FALSE(d.candidates.empty());
  EXPECT_LT(d.candidates[0].matchedFraction, parameters_.matchFraction);  // not on its identifiers
  EXPECT_EQ(StationCount(), 1u);
}

TEST_P(DecisionTest, ADiskImageOnOtherHardwareIsANewStationWhoseCounterForks) {
  const Machine original = MachineNumber(6);
  std::string station;
  for (std::uint32_t n = 0; n <= 5; ++n) station = recogniser_->Recognise(ReportOf(original, n, TimeOf(static_cast<int>(n)))).station;
  // The image carries the name, the C: volume and the Windows folder, and
  // the user's registry with its counter; the rest is the other machine's.
  Machine copy = MachineNumber(60);
  copy.computer = original.computer;
  copy.folderTime = original.folderTime;
  const Decision d = recogniser_->Recognise(ReportOf(copy, 6, TimeOf(10)));
  ASSERT_TRUE(d.ok()) << d.error;
  EXPECT_EQ(d.kind, DecisionKind::kNew);
  EXPECT_NE(d.station, station);
  EXPECT_EQ(d.counter.verdict, CounterVerdict::kFork);
  EXPECT_EQ(d.counter.fork, ForkKind::kClone);
  EXPECT_EQ(d.counter.forkOf, station);
  // A different machine's first report (counter 0) is no fork of anyone's.
  Machine fresh = MachineNumber(61);
  fresh.computer = original.computer;
  fresh.folderTime = original.folderTime;
  const Decision f = recogniser_->Recognise(ReportOf(fresh, 0, TimeOf(11)));
  EXPECT_EQ(f.counter.verdict, CounterVerdict::kFirst);
  EXPECT_EQ(f.counter.forkOf, "");
}

TEST_P(DecisionTest, AReportThatDidNotOpenRecordsNothing) {
  const Vurn::Server::ReportOpener opener(Vurn::Server::ServerSettings{"ABCD", "12345678", "1234567", "1234"});
  for (const char* text : {"", "not a report", "QUJDRA=="}) {
    const Decision d = recogniser_->Recognise(opener.Open(text));
    EXPECT_EQ(d.status, Vurn::Recognition::RecogniseStatus::kNotOpened) << text;
    EXPECT_NE(d.error, "");
  }
  Vurn::Server::OpenedReport failed = ReportOf(MachineNumber(1), 0);
  failed.status = Vurn::Server::OpenStatus::kCheckFailed;
  EXPECT_EQ(recogniser_->Recognise(failed).status, Vurn::Recognition::RecogniseStatus::kNotOpened);
  EXPECT_EQ(StationCount(), 0u);
}

TEST_P(DecisionTest, ABatchIsDecidedInOrderAsSingleDecisionsAre) {
  std::vector<Vurn::Server::OpenedReport> reports;
  for (std::uint32_t n = 0; n < 3; ++n) {
    for (int k = 0; k < 4; ++k) reports.push_back(ReportOf(MachineNumber(k), n, TimeOf(static_cast<int>(n) * 10 + k)));
  }
  reports.insert(reports.begin() + 5, Vurn::Server::OpenedReport());  // not a report
  const std::vector<Decision> batch = recogniser_->RecogniseBatch(reports);
  ASSERT_EQ(batch.size(), reports.size());
  EXPECT_EQ(batch[5].status, Vurn::Recognition::RecogniseStatus::kNotOpened);
  int fresh = 0, next = 0;
  for (const Decision& d : batch) {
    if (!d.ok()) continue;
    fresh += d.kind == DecisionKind::kNew;
    next += d.counter.verdict == CounterVerdict::kNext;
  }
  EXPECT_EQ(fresh, 4);
  EXPECT_EQ(next, 8);
  EXPECT_EQ(StationCount(), 4u);
  Reopen();  // recorded, not only decided
  EXPECT_EQ(recogniser_->Recognise(ReportOf(MachineNumber(2), 3, TimeOf(99))).counter.verdict, CounterVerdict::kNext);
}

TEST_P(DecisionTest, TheStoreKeepsItsStationsAcrossOpenings) {
  const Decision first = recogniser_->Recognise(ReportOf(MachineNumber(1), 0, TimeOf(0)));
  Reopen();
  const Decision again = recogniser_->Recognise(ReportOf(MachineNumber(1), 1, TimeOf(1)));
  EXPECT_EQ(again.kind, DecisionKind::kMatched);
  EXPECT_EQ(again.station, first.station);
}

INSTANTIATE_TEST_SUITE_P(Stores, DecisionTest, ::testing::Values("sqlite", "postgresql"), StoreName);

}  // namespace
}  // namespace RecognitionTest
