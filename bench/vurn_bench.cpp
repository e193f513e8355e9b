// Benchmarks, run on demand: build/host/bin/vurn_bench
// One report on the simulated default station, the envelope, the string
// table; each report benchmark also says what one report costs in system
// calls (counters per report).
#include <benchmark/benchmark.h>

#include <string>

#include "../include/vurnmsb.h"
#include "codec/string_table.h"
#include "codec/vurn_string.h"
#include "platform/sim/station.h"
#include "sim/station_fixture.h"

namespace {

void CountsPerReport(benchmark::State& state, const Sim::Station& station, int before, int reports) {
  const char* kinds[] = {"RegOpenKeyExA", "RegCreateKeyExA", "CreateFileA", "DeviceIoControl", "LoadLibraryExA",
                         "GetAdaptersInfo", "CreateToolhelp32Snapshot", "InternetOpenA"};
  for (const char* kind : kinds) {
    state.counters[kind] = benchmark::Counter(static_cast<double>(station.calls.Count(kind)) / reports);
  }
  state.counters["calls"] = benchmark::Counter(static_cast<double>(station.calls.Total() - before) / reports);
}

void BM_IdentificaEstacao(benchmark::State& state) {
  StationTest scope(Sim::MakeDefaultStation());
  Sim::Station& station = scope.station();
  IdentificaEstacao();  // first use: process-wide state
  station.calls.Reset();
  int reports = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(IdentificaEstacao());
    ++reports;
  }
  CountsPerReport(state, station, 0, reports);
}
BENCHMARK(BM_IdentificaEstacao)->Unit(benchmark::kMillisecond);

void BM_PegaSolicitacao(benchmark::State& state) {
  StationTest scope(Sim::MakeDefaultStation());
  const std::string text(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) benchmark::DoNotOptimize(PegaSolicitacao(text.c_str(), "b", "c", "d", "e"));
}
BENCHMARK(BM_PegaSolicitacao)->Arg(16)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_EnvelopeSealAndOpen(benchmark::State& state) {
  const std::string text(static_cast<std::size_t>(state.range(0)), 'a');
  Vurn::CVurnString envelope;
  for (auto _ : state) benchmark::DoNotOptimize(envelope.Open(envelope.Seal(text, "suffix"), "suffix"));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_EnvelopeSealAndOpen)->Arg(64)->Arg(4096);

void BM_StringTableGet(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Vurn::StringTableEntry(37));
}
BENCHMARK(BM_StringTableGet);

}  // namespace

BENCHMARK_MAIN();
