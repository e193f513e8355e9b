// vurn_recognition_bench: the cost of one decision as the store grows, from
// 10,000 to 1,000,000 stations (SQLite, one core). Each size's store is
// filled once (bulk loading, not timed) with stations whose identifiers are
// drawn as a fleet's are: unique keys, disks, MACs and UUIDs, a processor
// and a board shared by the stations of one model. The timed decision is a
// station's next report (its counter's next value, a browser update now and
// then), each recorded in a transaction of its own, as `vurn recognise`
// does without --batch; a new station's first report is timed apart.
//
//   VURN_BENCH_STATIONS=10000,100000,1000000 build/host/bin/vurn_recognition_bench [--benchmark_filter=...]
// The stores are kept in $TMPDIR (default /tmp) as vurn-bench-N.db and reused.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "vurn_recognition.h"
#include "vurn_report_opener.h"

namespace {

using Vurn::Recognition::OpenStore;
using Vurn::Recognition::Recogniser;
using Vurn::Recognition::Store;
using Vurn::Server::OpenedReport;
using Vurn::Server::OpenStatus;

std::string Hex8(std::uint32_t v) {
  char buffer[9];
  std::snprintf(buffer, sizeof buffer, "%08X", v);
  return buffer;
}

// One station's lasting identity, drawn from its number alone, so that the
// timed reports are those of stations the store already holds.
struct Identity {
  std::string key, net, disk, macs, cpu, folder, uuid, board;
};

Identity IdentityOf(std::uint64_t station) {
  std::mt19937_64 r(station * 0x9E3779B97F4A7C15ull + 1);
  Identity id;
  id.key = Hex8(static_cast<std::uint32_t>(r()));
  id.net = Hex8(static_cast<std::uint32_t>(r()));
  id.disk = (r() % 10) < 3 ? "FFFFFFFF" : Hex8(static_cast<std::uint32_t>(r()));
  id.macs = Hex8(static_cast<std::uint32_t>(r()));
  const std::uint64_t model = r() % 3000;  // the catalogue's machines
  id.cpu = Hex8(static_cast<std::uint32_t>(model % 412 * 2654435761u));
  id.board = Hex8(static_cast<std::uint32_t>(model * 40503u + 7));
  id.folder = Hex8(static_cast<std::uint32_t>(r()));
  id.uuid = Hex8(static_cast<std::uint32_t>(r()));
  return id;
}

OpenedReport ReportOf(std::uint64_t station, std::uint32_t n, int browser) {
  const Identity id = IdentityOf(station);
  OpenedReport report;
  report.status = OpenStatus::kOpened;
  report.timeChecksumOk = report.pathChecksumOk = true;
  auto h = [](const std::string& text) { return Hex8(static_cast<std::uint32_t>(Vurn::Server::SignedChecksum(text))); };
  report.fields = {{"1", id.key},
                   {"28", id.net},
                   {"3", "30"},
                   {"2", "E1.2.0.0"},
                   {"56", "0"},
                   {"36", "CR" + std::to_string(120 + browser) + ".0.6099.71"},
                   {"35", "2.10.0.19045.0.0.1.256"},
                   {"41", "00" + id.key + id.net},
                   {"42", "01" + h(id.disk + "duz") + h(id.macs + "duz")},
                   {"43", "02" + h(id.cpu + "duz") + h(id.folder + "duz")},
                   {"44", "03" + h(id.key + id.net + id.disk + "duz") + h(id.macs + id.cpu + id.folder + "duz")},
                   {"45", "04" + h(id.uuid + id.board + id.folder + id.cpu + id.disk + "0duz")},
                   {"46", "05" + h(id.uuid + id.cpu + id.disk + "0duz")},
                   {"47", "06" + h(id.board + id.folder + id.disk + "0duz")},
                   {"60", "sealed"}};
  const std::string g = "01/06/2025 08:00:00";
  const std::string k = "C:\\Program Files\\Java\\jre1.8.0_401\\bin\\java.exe";
  report.hostRecord = {{"A", id.cpu},
                       {"B", id.disk},
                       {"C", id.uuid},
                       {"D", id.board},
                       {"E", "79D3D2D4"},
                       {"F", id.folder},
                       {"G", g},
                       {"H", std::to_string(Vurn::Server::SignedChecksum(g))},
                       {"I", std::to_string(Vurn::Server::SequenceValue(n))},
                       {"J", ""},
                       {"K", k},
                       {"L", std::to_string(Vurn::Server::SignedChecksum(k))},
                       {"M", ""}};
  return report;
}

long ResidentKiB() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  long pages = 0, resident = 0;
  const int read = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  return read == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// A store of `stations` stations, filled once and kept for the next run.
struct Filled {
  std::unique_ptr<Store> store;
  std::unique_ptr<Recogniser> recogniser;
  std::uint64_t stations = 0;
  std::vector<std::uint32_t> next;  // each station's next n, as far as this run moved it
};

Filled& StoreOf(std::uint64_t stations) {
  static std::map<std::uint64_t, std::unique_ptr<Filled>> filled;
  auto& slot = filled[stations];
  if (slot) return *slot;
  const char* tmp = std::getenv("TMPDIR");
  const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/vurn-bench-" + std::to_string(stations) + ".db";
  const std::string done = path + ".filled";
  const bool reuse = access(done.c_str(), F_OK) == 0;
  if (!reuse) std::remove(path.c_str());
  std::string error;
  auto f = std::make_unique<Filled>();
  f->store = OpenStore("sqlite:" + path, &error);
  if (!f->store) throw std::runtime_error("cannot open the store: " + error);
  f->recogniser = std::make_unique<Recogniser>(*f->store);
  f->stations = stations;
  if (!reuse) {
    std::fprintf(stderr, "filling %s with %llu stations...\n", path.c_str(), static_cast<unsigned long long>(stations));
    const std::uint64_t batch = 5000;
    for (std::uint64_t first = 0; first < stations; first += batch) {
      std::vector<OpenedReport> reports;
      for (std::uint64_t s = first; s < std::min(stations, first + batch); ++s) reports.push_back(ReportOf(s, 0, 0));
      for (const auto& d : f->recogniser->RecogniseBatch(reports)) {
        if (!d.ok()) throw std::runtime_error("filling failed: " + d.error);
      }
    }
    FILE* mark = std::fopen(done.c_str(), "w");
    if (mark != nullptr) std::fclose(mark);
  }
  // A reused store has each station's first report; a run starts each
  // station's next report at 1 and moves on from there. Reports of a
  // previous run of the benchmark then come back as replays, which cost
  // the same lookups: remove the store's ".filled" mark for a clean run.
  f->next.assign(stations, 1);
  slot = std::move(f);
  return *slot;
}

void NextReport(benchmark::State& state) {
  Filled& f = StoreOf(static_cast<std::uint64_t>(state.range(0)));
  std::mt19937_64 r(42);
  std::uint64_t matched = 0, decisions = 0;
  const long before = ResidentKiB();
  for (auto _ : state) {
    state.PauseTiming();
    const std::uint64_t s = r() % f.stations;
    const OpenedReport report = ReportOf(s, f.next[s]++, static_cast<int>(f.next[s] / 28));
    state.ResumeTiming();
    const auto decision = f.recogniser->Recognise(report);
    benchmark::DoNotOptimize(decision.station.data());
    ++decisions;
    matched += decision.ok() && decision.kind == Vurn::Recognition::DecisionKind::kMatched;
  }
  state.counters["matched_share"] = decisions ? static_cast<double>(matched) / decisions : 0;
  state.counters["rss_growth_KiB"] = static_cast<double>(ResidentKiB() - before);
  state.counters["decisions_per_s"] = benchmark::Counter(static_cast<double>(decisions), benchmark::Counter::kIsRate);
}

// The same reports, 1000 a transaction (vurn recognise --batch 1000): the
// cost of the decisions without a commit each.
void NextReportBatched(benchmark::State& state) {
  Filled& f = StoreOf(static_cast<std::uint64_t>(state.range(0)));
  std::mt19937_64 r(43);
  constexpr int kBatch = 1000;
  const long before = ResidentKiB();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<OpenedReport> reports;
    reports.reserve(kBatch);
    for (int i = 0; i < kBatch; ++i) {
      const std::uint64_t s = r() % f.stations;
      reports.push_back(ReportOf(s, f.next[s]++, static_cast<int>(f.next[s] / 28)));
    }
    state.ResumeTiming();
    const auto decisions = f.recogniser->RecogniseBatch(reports);
    benchmark::DoNotOptimize(decisions.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBatch);
  state.counters["us_per_decision"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBatch,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["rss_growth_KiB"] = static_cast<double>(ResidentKiB() - before);
}

void NewStation(benchmark::State& state) {
  Filled& f = StoreOf(static_cast<std::uint64_t>(state.range(0)));
  static std::uint64_t fresh = 1ull << 40;
  for (auto _ : state) {
    state.PauseTiming();
    const OpenedReport report = ReportOf(fresh++, 0, 0);
    state.ResumeTiming();
    const auto decision = f.recogniser->Recognise(report);
    benchmark::DoNotOptimize(decision.station.data());
  }
  state.counters["decisions_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                         benchmark::Counter::kIsRate);
}

void Sizes(benchmark::internal::Benchmark* b) {
  const char* text = std::getenv("VURN_BENCH_STATIONS");
  std::string sizes = text != nullptr ? text : "10000,100000,1000000";
  std::size_t from = 0;
  while (from < sizes.size()) {
    const std::size_t comma = sizes.find(',', from);
    b->Arg(std::stoll(sizes.substr(from, comma - from)));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  b->Unit(benchmark::kMicrosecond)->MinTime(2.0);
}

BENCHMARK(NextReport)->Apply(Sizes);
BENCHMARK(NextReportBatched)->Apply(Sizes);
BENCHMARK(NewStation)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
