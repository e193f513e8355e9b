// Opening reports, run on demand: build/host/bin/vurn_open_bench
//
// Reports per second per core, side by side: the floor (only the primitive
// work of opening: the two key schedules made once, then per report base64,
// Blowfish CFB-64 and the split into fields, for the report and its host
// record), the opener library, and vurn open --batch as a process (its CPU
// time, start included, over a file of reports); and the Java opener the same
// two ways: in process (bench/java/OpenBench.java in a JVM, its CPU time
// after a warm-up of the JIT) and its command line as a process (the JVM's CPU
// time, start and JIT included, over the same file). At the end the ratios
// to the floor, and of each Java opener to its C++ counterpart, are printed.
// Run it on a quiet core: taskset -c 0 build/host/bin/vurn_open_bench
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
    auto station = Vurn::Platform::Sim::MakeDefaultStation();
    Vurn::Platform::Sim::ScopedStation scope(station);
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
  Vurn::Codec::Base64Decode(text->data(), text->size(), block, &length);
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

// The reports of Reports(), cycled to the given number of lines, in a
// temporary file that is removed with this object.
class ReportFile {
 public:
  explicit ReportFile(std::size_t lines) {
    const int fd = mkstemp(path_);
    if (fd < 0) {
      path_[0] = '\0';
      return;
    }
    std::string all;
    for (std::size_t i = 0; i < lines; ++i) all += Reports()[i % Reports().size()] + "\n";
    if (write(fd, all.data(), all.size()) != static_cast<ssize_t>(all.size())) path_[0] = '\0';
    close(fd);
  }
  ~ReportFile() {
    if (path_[0] != '\0') unlink(path_);
  }
  const char* path() const { return path_[0] != '\0' ? path_ : nullptr; }

 private:
  char path_[32] = "/tmp/vurn_open_bench_XXXXXX";
};

// Runs argv with its output into *out (or thrown away); returns its exit
// status, -1 when it did not run, and its CPU time in *cpu.
int RunChild(char** argv, std::string* out, double* cpu) {
  int pipeFds[2] = {-1, -1};
  if (out != nullptr && pipe(pipeFds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out != nullptr) {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (out != nullptr) {
    close(pipeFds[1]);
    if (spawned == 0) {
      char buffer[256];
      ssize_t got;
      while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) out->append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeFds[0]);
  }
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  *cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A command line as posix_spawn takes it.
class Command {
 public:
  Command(std::initializer_list<std::string> words) : words_(words) {}
  void Add(std::string word) { words_.push_back(std::move(word)); }
  char** Argv() {
    argv_.clear();
    for (std::string& w : words_) argv_.push_back(w.data());
    argv_.push_back(nullptr);
    return argv_.data();
  }

 private:
  std::vector<std::string> words_;
  std::vector<char*> argv_;
};

// A program over a file of state.range(0) reports, named last on its
// command line, its output thrown away; the time is the child's CPU time,
// start included, so the rate is per core like the others.
void TimeProcessOverReports(benchmark::State& state, Command command, const char* failed) {
  const std::size_t lines = static_cast<std::size_t>(state.range(0));
  const ReportFile file(lines);
  if (file.path() == nullptr) {
    state.SkipWithError("no temporary file");
    return;
  }
  command.Add(file.path());
  for (auto _ : state) {
    double cpu = 0;
    if (RunChild(command.Argv(), nullptr, &cpu) != 0) {
      state.SkipWithError(failed);
      break;
    }
    state.SetIterationTime(cpu);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines));
}

// vurn open --batch over a file of reports.
void BM_Batch(benchmark::State& state) {
  TimeProcessOverReports(state, {VURN_CLI, "open", "--batch"}, "vurn open --batch failed");
}
BENCHMARK(BM_Batch)->Arg(200000)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

#ifdef VURN_SERVER_JAR
// The Java opener in process: the JVM opens the reports in turn, first to
// let the JIT compile it, then timed by the JVM's CPU time (all its
// threads), as the C++ benchmarks count theirs.
void BM_JavaLibrary(benchmark::State& state) {
  const ReportFile file(Reports().size());
  if (file.path() == nullptr) {
    state.SkipWithError("no temporary file");
    return;
  }
  Command command{VURN_JAVA,          "-cp",       std::string(VURN_SERVER_JAR) + ":" + VURN_OPEN_BENCH_JAR,
                  "OpenBench",        VURN_SETTINGS_FILE, file.path(), "300000", std::to_string(state.range(0))};
  long long opened = 0;
  for (auto _ : state) {
    std::string out;
    double cpu = 0;
    long long reports = 0, nanos = 0;
    if (RunChild(command.Argv(), &out, &cpu) != 0 || std::sscanf(out.c_str(), "%lld %lld", &reports, &nanos) != 2 ||
        nanos <= 0) {
      state.SkipWithError("the Java benchmark failed");
      break;
    }
    state.SetIterationTime(static_cast<double>(nanos) / 1e9);
    opened += reports;
  }
  state.SetItemsProcessed(opened);
}
BENCHMARK(BM_JavaLibrary)->Arg(500000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Repetitions(5)->ReportAggregatesOnly(true);

// java -jar vurn-server.jar over the file of BM_Batch: the JVM's CPU time.
void BM_JavaBatch(benchmark::State& state) {
  TimeProcessOverReports(state, {VURN_JAVA, "-jar", VURN_SERVER_JAR, "--settings", VURN_SETTINGS_FILE},
                         "the Java opener failed");
}
BENCHMARK(BM_JavaBatch)->Arg(200000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Repetitions(5)->ReportAggregatesOnly(true);
#endif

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
    for (const auto& r : rates_) Line("  %-62s %10.0f  %.2f", r.first.c_str(), r.second, r.second / floor);
    // Each Java opener against its C++ counterpart.
    const auto rate = [&](const char* prefix) {
      for (const auto& r : rates_) {
        if (r.first.rfind(prefix, 0) == 0) return r.second;
      }
      return 0.0;
    };
    const double library = rate("BM_Library"), batch = rate("BM_Batch"), javaLibrary = rate("BM_JavaLibrary"),
                 javaBatch = rate("BM_JavaBatch");
    if (library > 0 && javaLibrary > 0) Line("Java opener in process / C++ library: %.2f", javaLibrary / library);
    if (batch > 0 && javaBatch > 0) Line("Java command line / vurn open --batch: %.2f", javaBatch / batch);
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
