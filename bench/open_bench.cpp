// Opening reports, run on demand: build/host/bin/vurn_open_bench
//
// Reports per second per core, side by side: the floor (only the primitive
// work of opening: the two key schedules made once, then per report base64,
// Blowfish CFB-64 and the split into fields, for the report and its host
// record), the opener library, and vurn open --batch as a process (its CPU
// time, start included, over a file of reports). At the end the ratios of
// the library and of --batch to the floor are printed.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <benchmark/benchmark.h>
#include <openssl/blowfish.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "../include/vurnmsb.h"
#include "display_reporter.h"
#include "interleaved.h"
#include "codec/base64.h"
#include "platform/sim/station.h"
#include "server/built_in_settings.h"

extern char** environ;

namespace {

// Reports of the default station: without texts, and with first texts from
// short to a few hundred bytes, as servers see them.
const std::vector<std::string>& Reports() {
  static const std::vector<std::string> reports = [] {
    auto station = Sim::MakeDefaultStation();
    Sim::ScopedStation scope(station);
    std::vector<std::string> r;
    for (int i = 0; i < 64; ++i) {
      const std::string first(static_cast<std::size_t>(i * 5), static_cast<char>('a' + i % 26));
      r.push_back(i % 4 == 0 ? IdentificaEstacao() : PegaSolicitacao(first.c_str(), "12", "", "x", ""));
    }
    return r;
  }();
  return reports;
}

struct FloorKeys {
  BF_KEY report, host;
  unsigned char iv[8];
  FloorKeys() {
    const Vurn::Server::ServerSettings s = Vurn::Server::BuiltInSettings();
    BF_set_key(&report, static_cast<int>(s.reportKey.size()), reinterpret_cast<const unsigned char*>(s.reportKey.data()));
    BF_set_key(&host, static_cast<int>(s.hostKey.size()), reinterpret_cast<const unsigned char*>(s.hostKey.data()));
    std::memcpy(iv, s.sealIv.data(), sizeof iv);
  }
};

// Decodes and decrypts one sealed text into *plain; nothing is checked.
std::string_view Unseal(std::string_view sealed, const BF_KEY& key, const unsigned char* iv, std::string* text,
                        std::string* plain) {
  text->assign(sealed.data(), sealed.size());
  for (char& c : *text) {
    if (c == ';') c = '/';
  }
  std::size_t length = text->size() / 4 * 3 + 1;
  plain->resize(length);
  unsigned char* block = reinterpret_cast<unsigned char*>(plain->data());
  Vurn::Base64Decode(text->data(), text->size(), block, &length);
  unsigned char feedback[8];
  std::memcpy(feedback, iv, sizeof feedback);
  int position = 0;
  BF_cfb64_encrypt(block, block, static_cast<long>(length), &key, feedback, &position, BF_DECRYPT);
  return std::string_view(plain->data() + 4, length > 5 ? length - 5 : 0);
}

void Split(std::string_view text, char separator, std::vector<std::string_view>* pieces) {
  pieces->clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    pieces->push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
}

void BM_Floor(benchmark::State& state) {
  static const FloorKeys keys;
  const auto& reports = Reports();
  std::string text, plain, hostPlain;
  std::vector<std::string_view> fields, record;
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string_view report = Unseal(reports[i++ % reports.size()], keys.report, keys.iv, &text, &plain);
    Split(report, '|', &fields);
    const std::string_view host = fields.back().substr(3);  // "60=..."
    Split(Unseal(host, keys.host, keys.iv, &text, &hostPlain), ';', &record);
    benchmark::DoNotOptimize(record.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_Floor)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Library(benchmark::State& state) {
  const Vurn::Server::ReportOpener opener(Vurn::Server::BuiltInSettings());
  const auto& reports = Reports();
  Vurn::Server::OpenedReport result;
  std::size_t i = 0;
  for (auto _ : state) {
    opener.Open(reports[i++ % reports.size()], &result);
    if (!result.ok()) state.SkipWithError("a report did not open");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_Library)->Repetitions(5)->ReportAggregatesOnly(true);

// vurn open --batch over a file of reports, its output thrown away; the
// time is the child's CPU time, so the rate is per core like the others.
void BM_Batch(benchmark::State& state) {
  const std::size_t lines = static_cast<std::size_t>(state.range(0));
  char path[] = "/tmp/vurn_open_bench_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) {
    state.SkipWithError("no temporary file");
    return;
  }
  {
    std::string all;
    for (std::size_t i = 0; i < lines; ++i) all += Reports()[i % Reports().size()] + "\n";
    if (write(fd, all.data(), all.size()) != static_cast<ssize_t>(all.size())) state.SkipWithError("short write");
    close(fd);
  }
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(VURN_CLI), const_cast<char*>("open"), const_cast<char*>("--batch"), path,
                    nullptr};
    pid_t pid;
    if (posix_spawn(&pid, VURN_CLI, &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("vurn does not start");
      break;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("vurn open --batch failed");
    const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                       usage.ru_stime.tv_usec / 1e6;
    state.SetIterationTime(cpu);
  }
  unlink(path);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines));
}
BENCHMARK(BM_Batch)->Arg(200000)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Keeps each benchmark's reports per second to show the ratios at the end.
class RatioReporter : public Bench::DisplayReporter {
 protected:
  void Observe(const Run& run) override {
    const auto it = run.counters.find("items_per_second");
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    if (it != run.counters.end() && (median || run.run_type == Run::RT_Iteration)) {
      rates_[run.run_name.str()] = it->second.value;  // the median, once there is one
    }
  }
  void PrintSummary() override {
    double floor = 0;
    for (const auto& r : rates_) {
      if (r.first.rfind("BM_Floor", 0) == 0) floor = r.second;
    }
    if (floor <= 0) return;
    Line("\nreports per second per core (median of the repetitions), and as a share of the floor:");
    for (const auto& r : rates_) Line("  %-28s %10.0f  %.2f", r.first.c_str(), r.second, r.second / floor);
  }

 private:
  std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  Bench::InitializeInterleaved(argc, argv);
  Reports();  // made before any timing
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
