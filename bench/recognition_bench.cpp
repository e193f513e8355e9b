// Recognising reports, run on demand: build/host/bin/vurn_recognition_bench
//
// Decisions per second on one core over an SQLite store that already holds
// N stations (10,000 and 100,000; --benchmark_filter=.*/1000000 adds a
// million), so that the time per decision can be seen flat in the store's
// size. The store is loaded first in bulk (RecogniseBatch, 10,000 decisions
// a transaction). Each measured decision is a station's next report
// (matched, counter next), in transactions of 1,000 (Batch) or one each
// (Single); New is a report of a station not seen before.
// VURN_BENCH_STORE=URL measures another store (an empty one: it is loaded
// first), e.g. sqlite::memory: or a PostgreSQL URI.
// VURN_BENCH_SNAPSHOTS=FOLDER keeps each loaded SQLite store there
// (stations-N.db) and starts later runs from a copy, so that two builds can
// be compared on the same stores without loading a million stations each
// time; a copied store starts cold (its first decisions read it in).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "recognition/machines.h"
#include "vurn_recognition.h"

namespace {

using RecognitionTest::MachineNumber;
using RecognitionTest::ReportOf;
using RecognitionTest::TimeOf;

struct LoadedStore {
  std::string folder;
  std::unique_ptr<Vurn::Recognition::Store> store;
  std::unique_ptr<Vurn::Recognition::Recogniser> recogniser;
  std::vector<std::uint32_t> next;  // each station's next counter value
  ~LoadedStore() {
    recogniser.reset();
    store.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

// One store per size, loaded once for all benchmarks of that size.
LoadedStore& StoreOf(int stations) {
  static std::map<int, std::unique_ptr<LoadedStore>> stores;
  auto& slot = stores[stations];
  if (slot) return *slot;
  slot = std::make_unique<LoadedStore>();
  std::string pattern = (std::filesystem::temp_directory_path() / "vurn-recognition-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  slot->folder = pattern;
  std::string error;
  slot->store = Vurn::Recognition::OpenStore(std::getenv("VURN_BENCH_STORE") ? std::string(std::getenv("VURN_BENCH_STORE")) : "sqlite:" + pattern + "/stations.db?synchronous=normal", &error);
  if (!slot->store) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::abort();
  }
  slot->recogniser = std::make_unique<Vurn::Recognition::Recogniser>(*slot->store);
  // A loaded store kept from an earlier run (VURN_BENCH_SNAPSHOTS=FOLDER)
  // is copied in, else the loaded one is kept there for the next run.
  const char* snapshots = std::getenv("VURN_BENCH_SNAPSHOTS");
  const std::string snapshot = snapshots ? std::string(snapshots) + "/stations-" + std::to_string(stations) + ".db" : "";
  if (!snapshot.empty() && !std::getenv("VURN_BENCH_STORE") && std::filesystem::exists(snapshot)) {
    slot->recogniser.reset();
    slot->store.reset();
    std::filesystem::copy_file(snapshot, pattern + "/stations.db", std::filesystem::copy_options::overwrite_existing);
    slot->store = Vurn::Recognition::OpenStore("sqlite:" + pattern + "/stations.db?synchronous=normal", &error);
    if (!slot->store) std::abort();
    slot->recogniser = std::make_unique<Vurn::Recognition::Recogniser>(*slot->store);
    slot->next.assign(static_cast<std::size_t>(stations), 1);
    return *slot;
  }
  for (int k = 0; k < stations; k += 10000) {
    std::vector<Vurn::Server::OpenedReport> batch;
    for (int i = k; i < std::min(stations, k + 10000); ++i) batch.push_back(ReportOf(MachineNumber(i), 0, TimeOf(i)));
    for (const auto& d : slot->recogniser->RecogniseBatch(batch)) {
      if (!d.ok()) {
        std::fprintf(stderr, "loading: %s\n", d.error.c_str());
        std::abort();
      }
    }
  }
  if (!snapshot.empty() && !std::getenv("VURN_BENCH_STORE")) {
    // Closing the store's last connection folds its log into the file.
    slot->recogniser.reset();
    slot->store.reset();
    std::filesystem::copy_file(pattern + "/stations.db", snapshot, std::filesystem::copy_options::overwrite_existing);
    slot->store = Vurn::Recognition::OpenStore("sqlite:" + pattern + "/stations.db?synchronous=normal", &error);
    if (!slot->store) std::abort();
    slot->recogniser = std::make_unique<Vurn::Recognition::Recogniser>(*slot->store);
  }
  slot->next.assign(static_cast<std::size_t>(stations), 1);
  return *slot;
}

// The next reports of stations spread over the whole store.
std::vector<Vurn::Server::OpenedReport> NextReports(LoadedStore& s, std::size_t count, std::uint64_t* cursor) {
  std::vector<Vurn::Server::OpenedReport> out;
  const std::size_t stations = s.next.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t k = static_cast<std::size_t>((*cursor)++ * 7919u % stations);
    out.push_back(ReportOf(MachineNumber(static_cast<int>(k)), s.next[k]++, TimeOf(static_cast<int>(*cursor % 86400))));
  }
  return out;
}

void Check(const std::vector<Vurn::Recognition::Decision>& decisions, benchmark::State& state) {
  for (const auto& d : decisions) {
    if (!d.ok() || d.kind != Vurn::Recognition::DecisionKind::kMatched) {
      state.SkipWithError(("not matched: " + Vurn::Recognition::DecisionToJson(d)).c_str());
      return;
    }
  }
}

// Decisions on the next reports of the store, batch at a time (one: a
// single decision); only the deciding is timed.
void TimeDecisions(benchmark::State& state, std::size_t batch, std::uint64_t* cursor) {
  LoadedStore& s = StoreOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    const auto reports = NextReports(s, batch, cursor);
    state.ResumeTiming();
    std::vector<Vurn::Recognition::Decision> decisions;
    if (batch == 1) {
      Vurn::Recognition::Decision d = s.recogniser->Recognise(reports[0]);
      state.PauseTiming();
      decisions.push_back(std::move(d));
    } else {
      decisions = s.recogniser->RecogniseBatch(reports);
      state.PauseTiming();
    }
    Check(decisions, state);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(batch));
}

void BM_RecogniseBatch(benchmark::State& state) {
  static std::uint64_t cursor = 0;
  TimeDecisions(state, 1000, &cursor);
}
BENCHMARK(BM_RecogniseBatch)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_RecogniseSingle(benchmark::State& state) {
  static std::uint64_t cursor = 0;
  TimeDecisions(state, 1, &cursor);
}
BENCHMARK(BM_RecogniseSingle)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_RecogniseNew(benchmark::State& state) {
  LoadedStore& s = StoreOf(static_cast<int>(state.range(0)));
  static int fresh = 50000000;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Vurn::Server::OpenedReport> reports;
    for (int i = 0; i < 1000; ++i, ++fresh) reports.push_back(ReportOf(MachineNumber(fresh), 0, TimeOf(i)));
    state.ResumeTiming();
    benchmark::DoNotOptimize(s.recogniser->RecogniseBatch(reports));
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_RecogniseNew)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
  // Without a filter, the million-station store (a few minutes to load) is left out.
  bool filtered = false;
  for (int i = 1; i < argc; ++i) filtered = filtered || std::string(argv[i]).rfind("--benchmark_filter", 0) == 0;
  std::vector<char*> args(argv, argv + argc);
  std::string defaultFilter = "--benchmark_filter=-/1000000/";
  if (!filtered) args.push_back(defaultFilter.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
