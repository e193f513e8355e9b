// Starts Google Benchmark with the repetitions of the benchmarks taking
// turns, so that a change in the machine's load falls on all of them alike
// and their ratios hold.
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

namespace Bench {

inline void InitializeInterleaved(int argc, char** argv) {
  static std::vector<char*> args;
  args.assign(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
}

}  // namespace Bench
