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
};
// The station's earliest report with this value; with a content, only one
// that also said the same (the report itself again).
using FindSent = std::function<std::optional<SentValue>(std::int32_t value, std::optional<std::uint64_t> content)>;

// The step forward a value is on some branch within the window: the branch
// and n. The nearest branch wins (the fewest reports missed): a gap is the
// rarer the longer it is, and two users' counters run through the same
// values. Among branches as near, those last advanced by the same machine
// come first, then the most recently advanced.
std::optional<std::pair<std::uint32_t, std::uint32_t>> AheadOnBranch(const CounterState& state, std::int32_t value,
                                                                     std::uint64_t machine, std::uint32_t window);

// The verdict on a report's counter value for a known station, and the
// station's state after it. reportNumber: the station's count of reports
// including this one.
CounterResult FollowCounter(const Parameters& p, const CounterTable& table, const ReportIdentity& report,
                            std::uint64_t reportNumber, const FindSent& findSent, CounterState* state);

// A new station's first counter value.
CounterResult FirstCounter(const CounterTable& table, const ReportIdentity& report, CounterState* state);

}  // namespace Vurn::Recognition
