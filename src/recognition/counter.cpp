// The counter's verdict. A value ahead of a branch continues it; a value the
// station already sent is a replay when the report says the same as then,
// else a fork (the registry copied to another machine, or restored); a
// value of a fresh counter on a known station is a restart.
#include "recognition/counter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace Vurn::Recognition {
namespace {

constexpr std::uint32_t kStopped = 4294967295u;
// While a fork is open, a line another machine advanced last is taken over
// the report's own machine's line only when it is more than this many steps
// nearer: a machine whose identifiers changed (an update) leaves its own
// line under another machine's name until it goes on along it.
constexpr std::uint32_t kOtherLineSteps = 16;

std::uint32_t Step(std::uint32_t n, std::uint32_t k) {
  const std::uint64_t v = static_cast<std::uint64_t>(n) + k;
  return v >= kStopped ? kStopped : static_cast<std::uint32_t>(v);
}

}  // namespace

ForkKind CounterState::Kind() const {
  if (!forked) return ForkKind::kNone;
  if (cloneSeen || (oldAdvances >= 1 && newAdvances >= 1)) return ForkKind::kClone;
  if (newAdvances >= 2) return ForkKind::kRestore;
  return ForkKind::kPending;
}

std::string PackCounterState(const CounterState& s) {
  std::string out;
  for (const CounterBranch& b : s.branches) {
    out += std::to_string(b.lastN) + ',' + std::to_string(b.lastUse) + ',' + std::to_string(b.machine);
    if (b.before != 0) out += ',' + std::to_string(b.before);
    out += ';';
  }
  if (s.forked) {
    out += 'f' + std::to_string(s.forkOld) + ',' + std::to_string(s.forkNew) + ',' + std::to_string(s.oldAdvances) +
           ',' + std::to_string(s.newAdvances) + ',' + (s.cloneSeen ? '1' : '0');
    if (s.copyOnOld) out += ",1";
  }
  if (s.forkOf > 0) out += 'o' + std::to_string(s.forkOf);
  return out;
}

bool UnpackCounterState(std::string_view text, CounterState* s) {
  *s = CounterState();
  auto number = [&](std::uint64_t* v) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    std::uint64_t n = 0;
    int digits = 0;
    while (!text.empty() && text[0] >= '0' && text[0] <= '9') {
      if (++digits > 20) return false;
      n = n * 10 + static_cast<std::uint64_t>(text[0] - '0');
      text.remove_prefix(1);
    }
    *v = n;
    return true;
  };
  auto expect = [&](char c) {
    if (text.empty() || text[0] != c) return false;
    text.remove_prefix(1);
    return true;
  };
  while (!text.empty() && text[0] != 'f' && text[0] != 'o') {
    std::uint64_t n = 0, use = 0, machine = 0, before = 0;
    if (!number(&n) || n > kStopped || !expect(',') || !number(&use) || !expect(',') || !number(&machine)) {
      return false;
    }
    if (!text.empty() && text[0] == ',' && (!expect(',') || !number(&before))) return false;
    if (!expect(';')) return false;
    s->branches.push_back({static_cast<std::uint32_t>(n), use, machine, before});
  }
  if (!text.empty() && text[0] == 'f') {
    text.remove_prefix(1);
    std::uint64_t v[5];
    for (int i = 0; i < 5; ++i) {
      if (!number(&v[i]) || (i < 4 && !expect(','))) return false;
    }
    if (v[0] >= s->branches.size() || v[1] >= s->branches.size()) return false;
    s->forked = true;
    s->forkOld = static_cast<std::uint32_t>(v[0]);
    s->forkNew = static_cast<std::uint32_t>(v[1]);
    s->oldAdvances = static_cast<std::uint32_t>(std::min<std::uint64_t>(v[2], 1u << 30));
    s->newAdvances = static_cast<std::uint32_t>(std::min<std::uint64_t>(v[3], 1u << 30));
    s->cloneSeen = v[4] != 0;
    if (!text.empty() && text[0] == ',') {
      std::uint64_t onOld = 0;
      if (!expect(',') || !number(&onOld)) return false;
      s->copyOnOld = onOld != 0;
    }
  }
  if (!text.empty() && text[0] == 'o') {
    text.remove_prefix(1);
    std::uint64_t of = 0;
    if (!number(&of) || of == 0 || of > static_cast<std::uint64_t>(INT64_MAX)) return false;
    s->forkOf = static_cast<std::int64_t>(of);
  }
  return text.empty();
}

CounterTable::CounterTable(std::uint32_t limit) {
  table_.reserve(static_cast<std::size_t>(limit) + 1);
  // The lowest n wins where two values collide.
  for (std::uint32_t n = limit; n-- > 0;) table_[Server::SequenceValue(n)] = n;
  table_.emplace(Server::SequenceValue(kStopped), kStopped);
}

std::optional<std::uint32_t> CounterTable::Find(std::int32_t value) const {
  auto it = table_.find(value);
  if (it == table_.end()) return std::nullopt;
  return it->second;
}

namespace {

// The nearest step forward `value` is on one of `branches` (tried in this
// order where two are as near): the branch and n.
std::optional<std::pair<std::uint32_t, std::uint32_t>> Nearest(const CounterState& state,
                                                                std::vector<std::uint32_t> branches,
                                                                std::int32_t value, std::uint32_t window) {
  if (window == 0) return std::nullopt;
  // The next value of every branch first: the common case costs one
  // checksum per branch.
  for (std::uint32_t b : branches) {
    const std::uint32_t n = Step(state.branches[b].lastN, 1);
    if (Server::SequenceValue(n) == value) return std::make_pair(b, n);
  }
  for (std::uint32_t k = 2; k <= window && !branches.empty(); ++k) {
    for (std::size_t i = 0; i < branches.size();) {
      const std::uint32_t last = state.branches[branches[i]].lastN;
      // A stopped counter has no values ahead of it, and one that reaches
      // the end has none past it.
      if (last == kStopped || Step(last, k - 1) == kStopped) {
        branches.erase(branches.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      const std::uint32_t n = Step(last, k);
      if (Server::SequenceValue(n) == value) return std::make_pair(branches[i], n);
      ++i;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> AheadOnBranch(const CounterState& state, std::int32_t value,
                                                                     std::uint64_t machine, std::uint32_t window) {
  // Only while a fork is open do two machines share the counter; the
  // machine of other users' lines is whatever it was at their last report.
  std::vector<std::uint32_t> same, other;
  for (std::uint32_t i = 0; i < state.branches.size(); ++i) {
    (state.forked && state.branches[i].machine == machine ? same : other).push_back(i);
  }
  auto recent = [&](std::uint32_t a, std::uint32_t b) {
    const CounterBranch& x = state.branches[a];
    const CounterBranch& y = state.branches[b];
    return x.lastUse != y.lastUse ? x.lastUse > y.lastUse : a < b;
  };
  std::sort(same.begin(), same.end(), recent);
  std::sort(other.begin(), other.end(), recent);
  const auto own = Nearest(state, same, value, window);
  std::uint32_t reach = window;
  if (own) {
    const std::uint32_t k = own->second - std::min(own->second, state.branches[own->first].lastN);
    if (k <= kOtherLineSteps) return own;
    reach = k - kOtherLineSteps - 1;
  }
  const auto others = Nearest(state, other, value, reach);
  return others ? others : own;
}

namespace {

void Advance(CounterState* s, std::uint32_t branch, std::uint32_t n, std::uint64_t reportNumber, std::uint64_t machine) {
  s->branches[branch].lastN = std::max(s->branches[branch].lastN, n);
  s->branches[branch].lastUse = reportNumber;
  if (s->branches[branch].machine != machine) s->branches[branch].before = s->branches[branch].machine;
  s->branches[branch].machine = machine;
  if (s->forked) {
    if (branch == s->forkOld) ++s->oldAdvances;
    if (branch == s->forkNew) ++s->newAdvances;
    if (s->oldAdvances >= 1 && s->newAdvances >= 1) s->cloneSeen = true;
  }
}

// A report of `machine` goes back on a line that another machine has gone
// on along since this one last advanced it: that other one is the copy.
bool CopyWentOn(const CounterBranch& line, std::uint64_t machine) {
  return line.machine != machine && line.before == machine;
}

// A new branch at n; the least recently used goes when the station has as
// many as it keeps. Returns its index.
std::uint32_t AddBranch(const Parameters& p, CounterState* s, std::uint32_t n, std::uint64_t reportNumber,
                        std::uint64_t machine) {
  if (s->branches.size() < p.maxBranches) {
    s->branches.push_back({n, reportNumber, machine, 0});
    return static_cast<std::uint32_t>(s->branches.size() - 1);
  }
  std::uint32_t oldest = 0;
  for (std::uint32_t i = 1; i < s->branches.size(); ++i) {
    if (s->branches[i].lastUse < s->branches[oldest].lastUse) oldest = i;
  }
  s->branches[oldest] = {n, reportNumber, machine, 0};
  return oldest;
}

}  // namespace

CounterResult FollowCounter(const Parameters& p, const CounterTable& table, const ReportIdentity& report,
                            std::uint64_t reportNumber, const FindSent& findSent, CounterState* s) {
  const std::int32_t value = report.counter;
  const std::uint64_t content = report.content;
  const std::uint64_t machine = report.machine;
  CounterResult r;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> ahead = AheadOnBranch(*s, value, machine, p.counterWindow);
  // A value some branch has gone past may have been sent already: the same
  // report again is a replay, whichever branch the value would also
  // continue (another user's counter passes through the same values). A
  // value ahead of every branch was never sent, and costs no lookup.
  std::uint32_t highest = 0;
  for (const CounterBranch& b : s->branches) highest = std::max(highest, b.lastN);
  if (!ahead || ahead->second <= highest) {
    if (std::optional<SentValue> same = findSent(value, content)) {
      r.verdict = CounterVerdict::kReplay;
      if (same->nKnown) r.n = same->n;
      r.branch = same->branch < s->branches.size() ? same->branch : 0;
      r.fork = s->Kind();
      return r;
    }
    // Far past the branch it would continue, but sent before: a fork.
    if (ahead && ahead->second - s->branches[ahead->first].lastN > p.sentGapLimit &&
        findSent(value, std::nullopt)) {
      ahead.reset();
    }
  }
  if (ahead) {
    const std::uint32_t last = s->branches[ahead->first].lastN;
    r.n = ahead->second;
    r.branch = ahead->first;
    // A stopped counter repeats its last value: that is its next.
    const std::uint32_t missed = ahead->second > last ? ahead->second - last - 1 : 0;
    r.verdict = missed == 0 ? CounterVerdict::kNext : CounterVerdict::kGap;
    r.gap = missed;
    Advance(s, ahead->first, ahead->second, reportNumber, machine);
    r.fork = s->Kind();
    return r;
  }
  if (std::optional<SentValue> sent = findSent(value, std::nullopt)) {
    r.n = sent->n;
    if (sent->content == content) {
      r.verdict = CounterVerdict::kReplay;
      r.branch = sent->branch;
    } else if (sent->n == kStopped) {
      // A counter that has stopped repeats its last value on every report.
      r.verdict = CounterVerdict::kNext;
      r.branch = sent->branch < s->branches.size() ? sent->branch : 0;
      if (r.branch < s->branches.size()) Advance(s, r.branch, kStopped, reportNumber, machine);
    } else if (sent->n < p.restartBelow) {
      r.verdict = CounterVerdict::kRestart;
      r.branch = AddBranch(p, s, sent->n, reportNumber, machine);
    } else {
      r.verdict = CounterVerdict::kFork;
      const std::uint32_t from = sent->branch < s->branches.size() ? sent->branch : 0;
      const bool copyOnOld = CopyWentOn(s->branches[from], machine);
      r.branch = AddBranch(p, s, sent->n, reportNumber, machine);
      s->copyOnOld = copyOnOld;
      s->forked = true;
      s->forkOld = from;
      s->forkNew = r.branch;
      s->oldAdvances = 0;
      s->newAdvances = 1;
      s->cloneSeen = false;
    }
    r.fork = s->Kind();
    return r;
  }
  if (std::optional<std::uint32_t> n = table.Find(value)) {
    r.n = *n;
    // The nearest branch that went past n (the counter went back from it)
    // and the nearest below n (a long gap on it).
    std::optional<std::uint32_t> past, below;
    for (std::uint32_t b = 0; b < s->branches.size(); ++b) {
      const std::uint32_t last = s->branches[b].lastN;
      if (last >= *n && (!past || last < s->branches[*past].lastN)) past = b;
      if (last < *n && (!below || last > s->branches[*below].lastN)) below = b;
    }
    if (*n < p.restartBelow || s->branches.empty()) {
      r.verdict = CounterVerdict::kRestart;
      r.branch = AddBranch(p, s, *n, reportNumber, machine);
    } else if (past) {
      // An older value not received before: the counter went back.
      r.verdict = CounterVerdict::kFork;
      const bool copyOnOld = CopyWentOn(s->branches[*past], machine);
      r.branch = AddBranch(p, s, *n, reportNumber, machine);
      s->copyOnOld = copyOnOld;
      s->forked = true;
      s->forkOld = *past;
      s->forkNew = r.branch;
      s->oldAdvances = 0;
      s->newAdvances = 1;
      s->cloneSeen = false;
    } else {
      // Far ahead of every branch, past the window.
      r.verdict = CounterVerdict::kGap;
      r.gap = *n - s->branches[*below].lastN - 1;
      r.branch = *below;
      Advance(s, *below, *n, reportNumber, machine);
    }
    r.fork = s->Kind();
    return r;
  }
  r.verdict = CounterVerdict::kUnknown;
  r.fork = s->Kind();
  return r;
}

CounterState SplitOffCopy(CounterState* s, std::int64_t original) {
  CounterState copy;
  copy.forkOf = original;
  const std::uint32_t leaving = s->CopyBranch();
  if (s->forked && leaving < s->branches.size()) {
    CounterBranch b = s->branches[leaving];
    b.lastUse = 1;
    b.before = 0;
    copy.branches.push_back(b);
    s->branches.erase(s->branches.begin() + leaving);
  }
  s->forked = false;
  s->forkOld = s->forkNew = 0;
  s->oldAdvances = s->newAdvances = 0;
  s->cloneSeen = false;
  s->copyOnOld = false;
  return copy;
}

CounterResult FirstCounter(const CounterTable& table, const ReportIdentity& report, CounterState* s) {
  CounterResult r;
  r.verdict = CounterVerdict::kFirst;
  *s = CounterState();
  if (std::optional<std::uint32_t> n = table.Find(report.counter)) {
    r.n = *n;
    s->branches.push_back({*n, 1, report.machine, 0});
  }
  return r;
}

const char* VerdictName(CounterVerdict verdict) {
  switch (verdict) {
    case CounterVerdict::kFirst: return "first";
    case CounterVerdict::kNext: return "next";
    case CounterVerdict::kGap: return "gap";
    case CounterVerdict::kReplay: return "replay";
    case CounterVerdict::kFork: return "fork";
    case CounterVerdict::kRestart: return "restart";
    case CounterVerdict::kUnknown: return "unknown";
    case CounterVerdict::kNone: return "none";
  }
  return "?";
}

const char* ForkKindName(ForkKind kind) {
  switch (kind) {
    case ForkKind::kNone: return "none";
    case ForkKind::kPending: return "pending";
    case ForkKind::kClone: return "clone";
    case ForkKind::kRestore: return "restore";
  }
  return "?";
}

}  // namespace Vurn::Recognition
