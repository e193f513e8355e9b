// vurn recognise and vurn stations: the recogniser over a store, on the
// host build.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "server/json_string.h"
#include "vurn_recognition.h"
#include "vurn_report_opener.h"

namespace Vurn::Cli {
namespace {

using Recognition::Decision;

// RunServe falls back to this same text, so the commands meet in one store when none is given
// --db. A change here has to be made there and in the help as well.
constexpr const char* kDefaultDb = "sqlite:vurn-stations.db";

// Reads lines of at most limit bytes; a longer one is read past and given
// as too long, so memory stays bounded whatever the input holds.
bool NextLine(std::FILE* in, std::size_t limit, std::string* line, bool* tooLong) {
  line->clear();
  *tooLong = false;
  bool any = false;
  // An int, since a char could not tell the byte 0xFF from EOF.
  int c;
  while ((c = getc_unlocked(in)) != EOF) {
    any = true;
    if (c == '\n') return true;
    if (*tooLong) continue;
    // Checked before the byte is added: with limit 4, "abcd" passes and the fifth byte of "abcde"
    // makes the line too long. The loop then runs on to the LF, so the next call starts at a fresh
    // line.
    if (line->size() >= limit) {
      *tooLong = true;
      line->clear();
      continue;
    }
    line->push_back(static_cast<char>(c));
  }
  // A last line without an LF counts: a, LF, b gives two lines and then false, while a, LF gives
  // one line and then false.
  return any;
}

std::string_view Trimmed(const std::string& s) {
  const char* const kBlanks = " \t\r\n";
  const std::size_t b = s.find_first_not_of(kBlanks);
  if (b == std::string::npos) return std::string_view();
  return std::string_view(s).substr(b, s.find_last_not_of(kBlanks) - b + 1);
}

// A station's text as JSON, decoded from its code page.
void JsonText(std::string_view bytes, std::string* out) {
  static const Server::CodePageTable* const western = Server::FindCodePageTable(1252);
  Server::AppendJsonString(bytes, western, out);
}

struct StoreOptions {
  std::string db = kDefaultDb;
  std::string settingsPath;
  std::string parametersPath;
};

// Null on failure, with the exit status in *status. On success *status is left alone, so callers
// test the pointer.
std::unique_ptr<Recognition::Store> Open(const char* command, const StoreOptions& o, int* status) {
  std::string error;
  auto store = Recognition::OpenStore(o.db, &error);
  if (!store) *status = Fail(command, error);
  return store;
}

// With no path given, p keeps the values it was constructed with. On false the reason has been
// reported and *status holds the exit status; p is replaced only after the whole text has parsed.
bool LoadParameters(const char* command, const StoreOptions& o, Recognition::Parameters* p, int* status) {
  if (o.parametersPath.empty()) return true;
  std::string text, error;
  if (!ReadWholeFile(o.parametersPath, &text)) {
    *status = Fail(command, "cannot read parameters file " + o.parametersPath);
    return false;
  }
  auto parsed = Recognition::ParseParameters(text, &error);
  if (!parsed) {
    *status = Fail(command, o.parametersPath + ": " + error);
    return false;
  }
  *p = *parsed;
  return true;
}

}  // namespace

int RunRecognise(const Args& args) {
  StoreOptions o;
  bool explain = false;
  unsigned long long batch = 1;
  std::string error;
  OptionReader reader;
  reader.Value("--db", &o.db, "sqlite:FILE or postgresql://...");
  reader.Value("--settings", &o.settingsPath, "a file");
  reader.Value("--parameters", &o.parametersPath, "a file");
  reader.Flag("--explain", &explain);
  reader.Number("--batch", 1, 1000000, &batch);
  if (!reader.Read(args, nullptr, &error)) return UsageError("recognise", error);
  const std::optional<Server::ServerSettings> settings = LoadServerSettings(o.settingsPath, &error);
  if (!settings) return Fail("recognise", error);
  int status = 0;
  Recognition::Parameters parameters;
  // Read before the store is opened, so a bad parameters file ends the command without touching
  // the database.
  if (!LoadParameters("recognise", o, &parameters, &status)) return status;
  auto store = Open("recognise", o, &status);
  if (!store) return status;
  Recognition::Recogniser recogniser(*store, parameters);
  const Server::ReportOpener opener(*settings);

  std::vector<Server::OpenedReport> pending;
  unsigned long long lines = 0, failed = 0;
  // Runs when pending reaches the batch size and once more after the input ends. With --batch 3
  // and 7 reports it runs after the third, after the sixth, and for the last one, which goes
  // through Recognise and not RecogniseBatch.
  auto flush = [&]() {
    if (pending.empty()) return;
    std::vector<Decision> decisions;
    if (pending.size() == 1) {
      decisions.push_back(recogniser.Recognise(pending[0]));
    } else {
      decisions = recogniser.RecogniseBatch(pending);
    }
    std::string out;
    for (const Decision& d : decisions) {
      if (!d.ok()) ++failed;
      out += Recognition::DecisionToJson(d, explain);
      out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    // Hands the decisions on at once, so a program at the other end of a pipe sees them while this
    // one waits for more input.
    std::fflush(stdout);
    pending.clear();
  };
  std::string line;
  bool tooLong = false;
  // NextLine counts blanks too, as the trimming comes later: the 16 spare bytes let a report of
  // full size keep a CR or a few blanks around it.
  while (NextLine(stdin, opener.sizeLimit() + 16, &line, &tooLong)) {
    const std::string_view report = Trimmed(line);
    // Blank lines give no output and are not counted. An overlong line was emptied by NextLine, so
    // without the tooLong test it would pass for a blank one and vanish from the count.
    if (report.empty() && !tooLong) continue;
    ++lines;
    Server::OpenedReport opened;
    if (tooLong) {
      opened.status = Server::OpenStatus::kTooLarge;
    } else {
      opener.Open(report, &opened);
    }
    pending.push_back(std::move(opened));
    if (pending.size() >= batch) flush();
  }
  flush();
  // Tested only after the last flush, so the reports read before the error are still decided and
  // printed.
  if (std::ferror(stdin)) return Fail("recognise", "the input could not be read to its end");
  if (failed == 0) return 0;
  return Fail("recognise", std::to_string(failed) + " of " + std::to_string(lines) + " reports were not recognised");
}

int RunStations(const Args& given) {
  StoreOptions o;
  Args args;
  unsigned long long limit = 100;
  std::string after, error;
  OptionReader reader;
  reader.Value("--db", &o.db, "sqlite:FILE or postgresql://...");
  reader.Value("--after", &after, "a station");
  reader.Number("--limit", 1, 1000000, &limit);
  if (!reader.Read(given, &args, &error)) return UsageError("stations", error);
  const std::string action = args.empty() ? "list" : args[0];
  if (!(action == "list" && args.size() <= 1) && !(action == "show" && args.size() == 2)) {
    return UsageError("stations", "takes list, or show STATION");
  }
  int status = 0;
  auto store = Open("stations", o, &status);
  if (!store) return status;
  Recognition::Recogniser recogniser(*store);
  // Leaves the JSON object open: list closes it with a brace, while show first adds the
  // identifiers and the history to it.
  auto summary = [](const Recognition::StationSummary& s, std::string* out) {
    *out += "{\"station\":";
    JsonText(s.station, out);
    *out += ",\"reports\":" + std::to_string(s.reports) + ",\"first_decision\":" + std::to_string(s.firstDecision) +
            ",\"last_decision\":" + std::to_string(s.lastDecision) + ",\"branches\":" + std::to_string(s.branches) +
            ",\"fork\":\"" + Recognition::ForkKindName(s.fork) + "\"";
    if (!s.forkOf.empty()) {
      *out += ",\"fork_of\":";
      JsonText(s.forkOf, out);
    }
  };
  if (action == "list") {
    auto list = recogniser.ListStations(after, static_cast<std::size_t>(limit), &error);
    if (!error.empty()) return Fail("stations", error);
    std::string out;
    for (const auto& s : list) {
      summary(s, &out);
      out += "}\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
  }
  auto station = recogniser.GetStation(args[1], &error);
  if (!error.empty()) return Fail("stations", error);
  // The error test above comes first, so this message means the store answered and had no such
  // station. At most 40 bytes of the name are echoed.
  if (!station) return Fail("stations", "no station " + args[1].substr(0, 40));
  auto history = recogniser.History(args[1], static_cast<std::size_t>(limit), &error);
  if (!error.empty()) return Fail("stations", error);
  std::string out;
  summary(*station, &out);
  out += ",\"identifiers\":{";
  // The position in values is the number of the Identifier, so names and values pair by index.
  for (std::size_t i = 0; i < Recognition::kIdentifierCount; ++i) {
    if (i) out += ',';
    out += '"';
    out += Recognition::IdentifierName(static_cast<Recognition::Identifier>(i));
    out += "\":";
    JsonText(station->values[i], &out);
  }
  out += "},\"history\":[";
  for (std::size_t i = 0; i < history.size(); ++i) {
    const auto& h = history[i];
    if (i) out += ',';
    out += "{\"decision_id\":" + std::to_string(h.decisionId) + ",\"decision\":";
    JsonText(h.decision, &out);
    out += ",\"verdict\":";
    JsonText(h.verdict, &out);
    // The field n is optional: null marks a decision without one, which a 0 could not be told
    // from.
    out += ",\"n\":" + (h.n ? std::to_string(*h.n) : std::string("null")) + ",\"station_time\":";
    JsonText(h.stationTime, &out);
    // The decision's own JSON, as it was written then.
    out += ",\"detail\":" + (h.detail.empty() ? std::string("null") : h.detail) + "}";
  }
  out += "]}\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace Vurn::Cli
