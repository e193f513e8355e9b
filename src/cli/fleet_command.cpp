// vurn fleet: a simulated fleet's reports and the truth about them.
#include <cstdio>
#include <fstream>
#include <string>

#include "cli/commands.h"

#if defined(VURN_WITH_FLEET)
#include <nlohmann/json.hpp>

#include "fleet/fleet.h"
#endif

namespace Vurn::Cli {

#if !defined(VURN_WITH_FLEET)

// Keeps the command linkable in builds without the simulator: it ignores its arguments and returns
// 1.
int RunFleet(const Args&) { return Fail("fleet", "works only in the host build"); }

#else

// Checks the options, loads the parameters and catalogue, and only then opens the output files,
// since opening empties them: a refused option or override leaves an earlier run's results as they
// were.
int RunFleet(const Args& args) {
  Fleet::Options options;
  // The two defaults are independent: giving --data does not move the parameters file along with
  // it.
  std::string out, data = VURN_FLEET_DATA_DIR, parameters = std::string(VURN_FLEET_DATA_DIR) + "/churn.json";
  std::vector<std::string> sets;
  // The default 0/1 is the whole fleet, as every i % 1 is 0.
  std::string shard = "0/1", error;
  OptionReader reader;
  reader.Value("--out", &out, "a folder");
  reader.Value("--data", &data, "a folder");
  reader.Value("--parameters", &parameters, "a file");
  reader.List("--set", &sets);
  reader.Number("--stations", 0, 10000000, &options.stations);
  reader.Number("--days", 1, 36500, &options.days);
  reader.Number("--seed", 0, 999999999999ull, &options.seed);
  reader.Value("--shard", &shard, "I/K");
  // The null operands make Read refuse any stray argument.
  if (!reader.Read(args, nullptr, &error)) return UsageError("fleet", error);
  // "I/K": this process makes the stations i with i % K == I.
  const std::size_t slash = shard.find('/');
  unsigned long long shardIndex = 0, shards = 0;
  // "1/4" gives index 1 of 4, so stations 1, 5, 9 and so on. "4/4" fails because the index must be
  // below the count, and "1/2/3" because "2/3" is not all digits. Both numbers stay within 1000,
  // so the casts to int lose nothing.
  if (slash == std::string::npos ||
      !ParseWholeNumber(std::string_view(shard).substr(0, slash), 0, 1000, &shardIndex) ||
      !ParseWholeNumber(std::string_view(shard).substr(slash + 1), 1, 1000, &shards) || shardIndex >= shards) {
    return UsageError("fleet", "--shard takes I/K with 0 <= I < K");
  }
  options.shard = static_cast<int>(shardIndex);
  options.shards = static_cast<int>(shards);
  // Without this, the names below would start at the root folder.
  if (out.empty()) return UsageError("fleet", "--out DIR is required");
  Fleet::Parameters p = Fleet::ReadParameters(parameters);
  // Overrides go on top of the values read from the file, in the order given.
  for (const std::string& s : sets) {
    if (!Fleet::SetParameter(p, s, &error)) return Fail("fleet", error);
  }
  const Fleet::Catalogue catalogue = Fleet::ReadCatalogue(data);
  std::ofstream reports(out + "/reports.txt", std::ios::binary | std::ios::trunc);
  std::ofstream truth(out + "/truth.jsonl", std::ios::binary | std::ios::trunc);
  std::ofstream events(out + "/events.jsonl", std::ios::binary | std::ios::trunc);
  if (!reports || !truth || !events) return Fail("fleet", "cannot write into " + out + " (does the folder exist?)");
  const Fleet::Totals totals = Fleet::MakeFleet(p, catalogue, options, reports, truth, events);
  nlohmann::json summary = {{"stations", totals.stations},         {"station_years", totals.stationYears},
                            {"reports", totals.reports},           {"replays", totals.replays},
                            {"events", totals.events},             {"days", options.days},
                            {"first_fleet", options.stations},     {"seed", options.seed},
                            {"shard", options.shard},              {"shards", options.shards},
                            {"parameters", parameters},            {"overrides", sets}};
  std::ofstream summaryFile(out + "/summary.json", std::ios::binary | std::ios::trunc);
  summaryFile << summary.dump(1) << '\n';
  // Flushing pushes buffered output to the files now, so that a failed write shows in the stream
  // states tested next. The summary reaches standard output only when all four files took their
  // data.
  reports.flush(), truth.flush(), events.flush(), summaryFile.flush();
  if (!reports || !truth || !events || !summaryFile) return Fail("fleet", "cannot write into " + out);
  std::printf("%s\n", summary.dump().c_str());
  return 0;
}

#endif

}  // namespace Vurn::Cli
