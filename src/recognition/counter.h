// Following a station's counter (host record I): its branches, and the
// verdict on one more value.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vurn_recognition.h"

namespace Vurn::Recognition {

// One line of counter values a station has sent: a Windows user's counter,
// or one side of a fork.
struct CounterBranch {
  std::uint32_t lastN = 0;
  std::uint64_t lastUse = 0;  // the station's report number that last advanced it
  std::uint64_t machine = 0;  // ReportIdentity::machine of the report that last advanced it
  // The machine that advanced it before `machine` took it over (0: none
  // other): after a copy goes on along the original's line, the original
  // is the one that had it before.
  std::uint64_t before = 0;
};

struct CounterState {
  std::vector<CounterBranch> branches;
  // The latest fork: the branch the repeated value came from and the one it
  // started, and how many reports advanced each since.
  bool forked = false;
  std::uint32_t forkOld = 0;
  std::uint32_t forkNew = 0;
  std::uint32_t oldAdvances = 0;
  std::uint32_t newAdvances = 0;
  bool cloneSeen = false;  // once both went on, it stays a clone
  // The copy is on forkOld's line: the report that forked was the machine
  // that had that line before another machine went on along it.
  bool copyOnOld = false;
  std::uint32_t CopyBranch() const { return copyOnOld ? forkOld : forkNew; }
  // A station split off another once its counter was a confirmed copy of
  // that station's (a clone): that station's id; 0 for none.
  std::int64_t forkOf = 0;

  ForkKind Kind() const;
};

std::string PackCounterState(const CounterState& state);
bool UnpackCounterState(std::string_view text, CounterState* state);

// The n of counter values for n below a limit and for the stopped counter
// 4294967295, made once per recogniser.
class CounterTable {
 public:
  explicit CounterTable(std::uint32_t limit);
  std::optional<std::uint32_t> Find(std::int32_t value) const;

 private:
  std::unordered_map<std::int32_t, std::uint32_t> table_;
};

// A value this station sent before: its n, content and branch.
struct SentValue {
  std::uint32_t n = 0;
  std::uint64_t content = 0;
  std::uint32_t branch = 0;
  bool nKnown = true;  // false for a report decided before as uncertain
};
// The station's earliest report with this value; with a content, only one
// that also said the same (the report itself again).
using FindSent = std::function<std::optional<SentValue>(std::int32_t value, std::optional<std::uint64_t> content)>;

// The step forward a value is on some branch within the window: the branch
// and n. The nearest wins (the fewest reports missed: a gap is the rarer
// the longer it is, and two users' counters run through the same values),
// but while a fork is open, branches last advanced by the same machine (the
// report's identifiers) are taken unless another is more than 16 steps
// nearer: two machines that share a counter (a clone) each go on along
// their own line. Among branches
// as near, the most recently advanced.
std::optional<std::pair<std::uint32_t, std::uint32_t>> AheadOnBranch(const CounterState& state, std::int32_t value,
                                                                     std::uint64_t machine, std::uint32_t window);

// The verdict on a report's counter value for a known station, and the
// station's state after it. reportNumber: the station's count of reports
// including this one.
CounterResult FollowCounter(const Parameters& p, const CounterTable& table, const ReportIdentity& report,
                            std::uint64_t reportNumber, const FindSent& findSent, CounterState* state);

// A confirmed clone's copy goes its own way: the copy's branch (the one the
// fork started, unless CopyBranch says the other) leaves the station for a
// station of its own, split off `original`. Returns that station's
// state; *state keeps the other branches and no fork.
CounterState SplitOffCopy(CounterState* state, std::int64_t original);

// A new station's first counter value.
CounterResult FirstCounter(const CounterTable& table, const ReportIdentity& report, CounterState* state);

}  // namespace Vurn::Recognition
