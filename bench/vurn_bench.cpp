// Benchmarks, run on demand: build/host/bin/vurn_bench
//
// One report on the simulated default station: its time, and what it costs
// per report as counters: Blowfish key schedules, zlib inflations and
// deflations (counted by link-time wrappers of BF_set_key, uncompress and
// compress2, see CMakeLists.txt), and the simulated system calls, in all and
// by function. PegaSolicitacao with long first texts is set beside the work
// its output needs (the checksum of the texts, Blowfish and base64 of the
// same bytes), and the ratios are printed at the end.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <benchmark/benchmark.h>
#include <openssl/blowfish.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>

#include "../include/vurnmsb.h"
#include "display_reporter.h"
#include "codec/checksum.h"
#include "codec/sealed_text.h"
#include "settings/settings.h"
#include "settings/string_table.h"
#include "codec/vurn_string.h"
#include "platform/sim/station.h"
#include "sim/station_fixture.h"
#include "settings/built_in_seal.h"

namespace Sim = Vurn::Platform::Sim;

namespace {

std::atomic<long> g_keySchedules{0};
std::atomic<long> g_inflations{0};
std::atomic<long> g_deflations{0};

}  // namespace

extern "C" {
void __real_BF_set_key(BF_KEY* key, int length, const unsigned char* data);
int __real_uncompress(Bytef* dest, uLongf* destLen, const Bytef* source, uLong sourceLen);
int __real_compress2(Bytef* dest, uLongf* destLen, const Bytef* source, uLong sourceLen, int level);

void __wrap_BF_set_key(BF_KEY* key, int length, const unsigned char* data) {
  ++g_keySchedules;
  __real_BF_set_key(key, length, data);
}
int __wrap_uncompress(Bytef* dest, uLongf* destLen, const Bytef* source, uLong sourceLen) {
  ++g_inflations;
  return __real_uncompress(dest, destLen, source, sourceLen);
}
int __wrap_compress2(Bytef* dest, uLongf* destLen, const Bytef* source, uLong sourceLen, int level) {
  ++g_deflations;
  return __real_compress2(dest, destLen, source, sourceLen, level);
}
}

namespace {

// What the reports of one benchmark cost, per report.
class Costs {
 public:
  explicit Costs(const Sim::Station& station) : station_(station) { Restart(); }
  void Restart() {
    calls_ = station_.calls.Counts();
    schedules_ = g_keySchedules;
    inflations_ = g_inflations;
    deflations_ = g_deflations;
  }
  void Report(benchmark::State& state, long reports) const {
    if (reports <= 0) return;
    const double n = static_cast<double>(reports);
    state.counters["key_schedules"] = static_cast<double>(g_keySchedules - schedules_) / n;
    state.counters["inflations"] = static_cast<double>(g_inflations - inflations_) / n;
    state.counters["deflations"] = static_cast<double>(g_deflations - deflations_) / n;
    int total = 0;
    for (const auto& call : station_.calls.Counts()) {
      const auto before = calls_.find(call.first);
      const int made = call.second - (before == calls_.end() ? 0 : before->second);
      if (made == 0) continue;
      total += made;
      state.counters["sys." + call.first] = made / n;
    }
    state.counters["sys_calls"] = total / n;
  }

 private:
  const Sim::Station& station_;
  std::map<std::string, int, std::less<>> calls_;
  long schedules_ = 0, inflations_ = 0, deflations_ = 0;
};

void BM_IdentificaEstacao(benchmark::State& state) {
  StationTest scope(Sim::MakeDefaultStation());
  Sim::Station& station = scope.station();
  IdentificaEstacao();  // first use: process-wide state
  Costs costs(station);
  long reports = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(IdentificaEstacao());
    ++reports;
  }
  costs.Report(state, reports);
}
BENCHMARK(BM_IdentificaEstacao)->Unit(benchmark::kMillisecond);

void BM_PegaSolicitacao(benchmark::State& state) {
  StationTest scope(Sim::MakeDefaultStation());
  const std::string text(static_cast<std::size_t>(state.range(0)), 'x');
  PegaSolicitacao("", "", "", "", "");
  Costs costs(scope.station());
  long reports = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(PegaSolicitacao(text.c_str(), "b", "c", "d", "e"));
    ++reports;
  }
  costs.Report(state, reports);
}
BENCHMARK(BM_PegaSolicitacao)->Arg(16)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// The floor of such a report: the checksum of the joined texts, then one key
// schedule, Blowfish CFB-64 and base64 over as many bytes as the report
// carries (the first text and the fixed part of a report).
void BM_PegaSolicitacaoFloor(benchmark::State& state) {
  const std::string joined = std::string(static_cast<std::size_t>(state.range(0)), 'x') + "bcde";
  const std::string plain(joined.size() + 900, 'x');
  const std::string key = Vurn::Settings::ReportKey();
  for (auto _ : state) {
    benchmark::DoNotOptimize(Vurn::Codec::Crc32OfString(joined, 0xFFFFFFFFu));
    benchmark::DoNotOptimize(Vurn::Settings::SealText(plain, key));
  }
}
BENCHMARK(BM_PegaSolicitacaoFloor)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_EnvelopeSealAndOpen(benchmark::State& state) {
  const std::string text(static_cast<std::size_t>(state.range(0)), 'a');
  const Vurn::Codec::CVurnString envelope = Vurn::Settings::BuiltInEnvelope();
  for (auto _ : state) benchmark::DoNotOptimize(envelope.Open(envelope.Seal(text, "suffix", 1236236649u), "suffix"));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_EnvelopeSealAndOpen)->Arg(64)->Arg(4096);

void BM_StringTableGet(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Vurn::Settings::StringTableEntry(37));
}
BENCHMARK(BM_StringTableGet);

// Shows the counters of each run one a line (there are dozens), and at the
// end PegaSolicitacao against its floor.
class RatioReporter : public Bench::DisplayReporter {
 public:
  RatioReporter() : DisplayReporter(true) {}

 protected:
  void Observe(const Run& run) override {
    const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    if (single || median) times_[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
  }
  void PrintSummary() override {
    for (const char* size : {"65536", "1048576"}) {
      const auto report = times_.find(std::string("BM_PegaSolicitacao/") + size);
      const auto floor = times_.find(std::string("BM_PegaSolicitacaoFloor/") + size);
      if (report == times_.end() || floor == times_.end() || floor->second <= 0) continue;
      Line("PegaSolicitacao with a first text of %s bytes: %.2f x its output floor", size,
           report->second / floor->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
