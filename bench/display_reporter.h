// What the benchmarks show: Google Benchmark's own display for the format
// and colour the command line asks (--benchmark_format=console|json|csv,
// --benchmark_color, ...), with --benchmark_out left to the library as
// always. On the console a benchmark adds its own lines: counters one a
// line (a report has dozens) and the ratios at the end. JSON and CSV stay
// exactly what the library writes, counters included, so that tools can read
// them.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace Bench {

class DisplayReporter : public benchmark::BenchmarkReporter {
 public:
  // Call after benchmark::Initialize, which reads the options.
  // countersOneALine: on the console, each run's counters go below it, one a
  // line, instead of into its row.
  explicit DisplayReporter(bool countersOneALine = false)
      : inner_(benchmark::CreateDefaultDisplayReporter()),
        console_(dynamic_cast<benchmark::ConsoleReporter*>(inner_) != nullptr),
        countersOneALine_(countersOneALine) {}

  bool ReportContext(const Context& context) override {
    inner_->SetOutputStream(&GetOutputStream());
    inner_->SetErrorStream(&GetErrorStream());
    return inner_->ReportContext(context);
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) Observe(run);
    if (!console_ || !countersOneALine_) {
      inner_->ReportRuns(runs);
      return;
    }
    for (Run run : runs) {
      const benchmark::UserCounters counters = run.counters;
      run.counters.clear();
      inner_->ReportRuns({run});
      // Counts per report are the same in every repetition: shown once.
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (!single && !median) continue;
      for (const auto& counter : counters) Line("    %-40s %10.1f", counter.first.c_str(), counter.second.value);
    }
  }

  void Finalize() override {
    inner_->Finalize();
    if (console_) PrintSummary();
  }

 protected:
  // Each run as it is reported, in every format.
  virtual void Observe(const Run&) {}
  // The benchmark's closing lines, on the console only.
  virtual void PrintSummary() {}

  // One line of the benchmark's own on the console.
  template <typename... Args>
  void Line(const char* format, Args... args) {
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    GetOutputStream() << text << "\n";
  }

 private:
  benchmark::BenchmarkReporter* inner_;  // the library's, kept by it
  bool console_;
  bool countersOneALine_;
};

}  // namespace Bench
