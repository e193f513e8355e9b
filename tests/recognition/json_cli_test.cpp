// The decision's JSON, and vurn recognise and vurn stations as a server
// runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "machines.h"
#include "store_fixture.h"

namespace RecognitionTest {
namespace {

using nlohmann::json;

// The store is new, so the first report creates station 1 and the second has exactly one station
// to match. That is why the station and the first candidate can be compared with fixed text.
TEST(DecisionJsonTest, TheShapeOfADecisionAndOfAFailure) {
  TempFolder folder;
  std::string error;
  auto store = Vurn::Recognition::OpenStore("sqlite:" + folder.path() + "/s.db", &error);
  ASSERT_TRUE(store) << error;
  Vurn::Recognition::Recogniser recogniser(*store);
  recogniser.Recognise(ReportOf(MachineNumber(1), 0, TimeOf(0)));
  // After n = 0 the next expected is 1. This report has n = 3, so 1 and 2 were missed: the verdict
  // is gap with a count of 2.
  const auto d = recogniser.Recognise(ReportOf(MachineNumber(1), 3, TimeOf(1)));
  const json j = json::parse(Vurn::Recognition::DecisionToJson(d, true));
  EXPECT_EQ(j["status"], "recognised");
  EXPECT_EQ(j["decision"], "matched");
  EXPECT_EQ(j["station"], "1");
  ASSERT_TRUE(j["candidates"].is_array());
  EXPECT_EQ(j["candidates"][0]["station"], "1");
  EXPECT_TRUE(j["score"].is_number());
  EXPECT_EQ(j["counter"]["verdict"], "gap");
  EXPECT_EQ(j["counter"]["gap"], 2);
  EXPECT_EQ(j["counter"]["n"], 3);
  // The loop below names 19 identifiers, so the size and the loop together prove that these are
  // the keys and there are no others.
  ASSERT_EQ(j["identifiers"].size(), 19u);
  for (const char* id : {"1", "28", "41", "42", "43", "44", "45", "46", "47", "A", "B", "C", "D", "E", "F", "2", "35", "36", "K"}) {
    EXPECT_EQ(j["identifiers"][id], "matched") << id;
  }
  EXPECT_TRUE(j["weights"].is_object());
  EXPECT_TRUE(j["margin"].is_number());
  // Weights appear only when the second argument asks for them; the default output leaves them
  // out.
  EXPECT_FALSE(json::parse(Vurn::Recognition::DecisionToJson(d)).contains("weights"));

  // The error text holds a quote, a newline and the byte FF, which is never valid in UTF-8. The
  // parser rejects a raw newline or bad UTF-8 inside a string, so a successful parse shows that
  // the writer escaped or replaced them.
  Vurn::Recognition::Decision failed;
  failed.status = Vurn::Recognition::RecogniseStatus::kStoreError;
  failed.error = "sqlite: disk I/O error \"x\"\n\xff";
  const json f = json::parse(Vurn::Recognition::DecisionToJson(failed));
  EXPECT_EQ(f["status"], "store_error");
  // Only status and error may appear. The failed decision's other members still hold defaults, and
  // printing them would look like a result.
  EXPECT_EQ(f.size(), 2u);
  EXPECT_EQ(f["error"].get<std::string>().substr(0, 16), "sqlite: disk I/O");
}

// The status is the command's exit code, or -1 if the shell could not be started or was ended by a
// signal. Lines come without their newline, and no output gives no lines.
struct ShellRun {
  int status;
  std::vector<std::string> lines;
};

// Output is read to its end before pclose waits, so a command that prints more than the pipe holds
// cannot block. Only standard output is captured, which is why callers redirect standard error
// themselves.
ShellRun Shell(const std::string& command) {
  ShellRun r;
  std::FILE* p = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  std::size_t got;
  while (p && (got = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, got);
  const int status = p ? pclose(p) : -1;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) r.lines.push_back(line);
  return r;
}

// The command answers one line of JSON for each input line, in input order, and the indexes into
// lines below depend on that.
TEST(RecogniseCommandTest, ReportsInDecisionsOutAndTheStationsAfter) {
  TempFolder folder;
  // Reports the library made (the golden ones of three stations), and a
  // line that is none.
  std::ifstream golden(std::string(VURN_SOURCE_DIR) + "/tests/golden/reports.txt");
  std::ofstream input(folder.path() + "/reports.txt");
  std::string line;
  int reports = 0;
  while (std::getline(golden, line) && reports < 8) {
    std::istringstream fields(line);
    std::string name, kind, text;
    fields >> name >> kind >> text;
    if (kind != "text" || name.rfind("desktop.", 0) != 0) continue;
    input << text << "\n";
    // The bad line goes in straight after the second report, so its answer is at index 2 and the
    // total is reports + 1.
    if (++reports == 2) input << "this is no report\n";
  }
  // Closing flushes the buffered tail; the command is another process and would otherwise read a
  // file cut short.
  input.close();
  ASSERT_GE(reports, 2);
  const std::string cli = VURN_CLI;
  // Without --db the store is a file in the current folder.
  const ShellRun r = Shell("cd '" + folder.path() + "' && '" + cli + "' recognise < reports.txt 2>/dev/null");
  EXPECT_EQ(r.status, 1);  // one line was not recognised
  ASSERT_EQ(r.lines.size(), static_cast<std::size_t>(reports) + 1);
  EXPECT_TRUE(std::filesystem::exists(folder.path() + "/vurn-stations.db"));
  const json first = json::parse(r.lines[0]);
  EXPECT_EQ(first["decision"], "new");
  const json second = json::parse(r.lines[1]);
  EXPECT_EQ(second["decision"], "matched");
  EXPECT_EQ(second["station"], first["station"]);
  const json bad = json::parse(r.lines[2]);
  EXPECT_EQ(bad["status"], "not_a_report");
  EXPECT_TRUE(bad.contains("error"));

  const std::string db = " --db 'sqlite:" + folder.path() + "/vurn-stations.db'";
  const ShellRun list = Shell("'" + cli + "' stations" + db);
  EXPECT_EQ(list.status, 0);
  ASSERT_EQ(list.lines.size(), 1u);
  // All the reports fall to one station, and the line that was no report is not counted.
  EXPECT_EQ(json::parse(list.lines[0])["reports"], reports);
  const ShellRun show = Shell("'" + cli + "' stations show 1" + db);
  ASSERT_EQ(show.status, 0);
  ASSERT_EQ(show.lines.size(), 1u);
  const json station = json::parse(show.lines[0]);
  EXPECT_EQ(station["history"].size(), static_cast<std::size_t>(reports));
  // History runs oldest first: entry 0 is the report that created the station.
  EXPECT_EQ(station["history"][0]["decision"], "new");
  EXPECT_EQ(station["history"][0]["detail"]["decision"], "new");
  EXPECT_EQ(station["identifiers"]["K"], "C:\\Program Files\\Java\\jre6\\bin\\java.exe");

  // In batches, with parameters that never match: the same reports in a
  // store of their own make new stations only, decided in the same order.
  // (In the first store they would be replays, which go to the station that
  // sent them whatever the thresholds.)
  const std::string never = " --db 'sqlite:" + folder.path() + "/never.db'";
  {
    // The block closes the stream, so the parameters are on disk before the command opens them.
    std::ofstream parameters(folder.path() + "/never.txt");
    parameters << "# no report is ever taken for a known station\nmatchScore = 1000\nuncertainScore = 1000\n";
  }
  const ShellRun batch = Shell("'" + cli + "' recognise --batch 2 --parameters '" + folder.path() + "/never.txt'" + never +
                               " < '" + folder.path() + "/reports.txt' 2>/dev/null");
  EXPECT_EQ(batch.status, 1);
  ASSERT_EQ(batch.lines.size(), static_cast<std::size_t>(reports) + 1);
  EXPECT_EQ(json::parse(batch.lines[0])["decision"], "new");
  // The second report shares a batch with the first and was a match under the default parameters,
  // so new here comes from the raised thresholds.
  EXPECT_EQ(json::parse(batch.lines[1])["decision"], "new");
  EXPECT_EQ(json::parse(batch.lines[2])["status"], "not_a_report");
  EXPECT_EQ(Shell("'" + cli + "' stations" + never).lines.size(), static_cast<std::size_t>(reports));
  {
    std::ofstream parameters(folder.path() + "/bad.txt");
    parameters << "matchScore = lots\n";
  }
  // Standard input is empty, so no refused report can cause the 1: it comes from the parameter
  // file. The same holds for the unusable store address below.
  EXPECT_EQ(Shell("'" + cli + "' recognise --parameters '" + folder.path() + "/bad.txt' </dev/null 2>/dev/null").status, 1);

  EXPECT_EQ(Shell("'" + cli + "' stations show 99" + db + " 2>/dev/null").status, 1);
  // An option the command does not know exits with 2, apart from the 1 used for failures while
  // running, so a calling script can tell the two.
  EXPECT_EQ(Shell("'" + cli + "' recognise --nosuch 2>/dev/null").status, 2);
  EXPECT_EQ(Shell("'" + cli + "' recognise --db mysql://x </dev/null 2>/dev/null").status, 1);
  EXPECT_EQ(Shell("'" + cli + "' recognise --help").status, 0);
}

}  // namespace
}  // namespace RecognitionTest
