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

int RunFleet(const Args&) { return Fail("fleet", "works only in the host build"); }

#else

namespace {

bool ParseCount(const std::string& text, long long low, long long high, long long* value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 12) return false;
  *value = std::stoll(text);
  return *value >= low && *value <= high;
}

}  // namespace

int RunFleet(const Args& args) {
  Fleet::Options options;
  std::string out, data = VURN_FLEET_DATA_DIR, parameters = std::string(VURN_FLEET_DATA_DIR) + "/churn.json";
  std::vector<std::string> sets;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (i + 1 >= args.size()) return Fail("fleet", "unknown option or missing value: " + a);
    const std::string& v = args[++i];
    long long n = 0;
    if (a == "--out") {
      out = v;
    } else if (a == "--data") {
      data = v;
    } else if (a == "--parameters") {
      parameters = v;
    } else if (a == "--set") {
      sets.push_back(v);
    } else if (a == "--stations") {
      if (!ParseCount(v, 0, 10000000, &n)) return Fail("fleet", "--stations takes 0 to 10000000");
      options.stations = static_cast<int>(n);
    } else if (a == "--days") {
      if (!ParseCount(v, 1, 36500, &n)) return Fail("fleet", "--days takes 1 to 36500");
      options.days = static_cast<int>(n);
    } else if (a == "--seed") {
      if (!ParseCount(v, 0, 999999999999LL, &n)) return Fail("fleet", "--seed takes a number");
      options.seed = static_cast<std::uint64_t>(n);
    } else if (a == "--shard") {
      const std::size_t slash = v.find('/');
      long long k = 0;
      if (slash == std::string::npos || !ParseCount(v.substr(0, slash), 0, 1000, &n) ||
          !ParseCount(v.substr(slash + 1), 1, 1000, &k) || n >= k) {
        return Fail("fleet", "--shard takes I/K with 0 <= I < K");
      }
      options.shard = static_cast<int>(n);
      options.shards = static_cast<int>(k);
    } else {
      return Fail("fleet", "unknown option " + a);
    }
  }
  if (out.empty()) return Fail("fleet", "--out DIR is required");
  Fleet::Parameters p = Fleet::ReadParameters(parameters);
  for (const std::string& s : sets) {
    std::string error;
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
  reports.flush(), truth.flush(), events.flush(), summaryFile.flush();
  if (!reports || !truth || !events || !summaryFile) return Fail("fleet", "cannot write into " + out);
  std::printf("%s\n", summary.dump().c_str());
  return 0;
}

#endif

}  // namespace Vurn::Cli
