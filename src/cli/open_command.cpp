// vurn open: the server side. Opens one report (argument or standard input)
// or, with --batch, one report per input line, and prints each as JSON.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "cli/commands.h"
#include "server/built_in_settings.h"
#include "vurn_report_opener.h"

namespace Vurn::Cli {
namespace {

using Server::OpenedReport;
using Server::ReportOpener;

struct OpenOptions {
  std::string settingsPath;
  Server::JsonOptions json;
  bool batch = false;
  std::size_t sizeLimit = ReportOpener::kDefaultSizeLimit;
  std::string input;  // the report, or with --batch a file; "-" or empty: standard input
  bool hasInput = false;
};

int Usage(const std::string& message) {
  std::fprintf(stderr, "vurn open: %s (see vurn open --help)\n", message.c_str());
  return 2;
}

bool ParseNumber(const std::string& text, unsigned long long max, unsigned long long* value) {
  if (text.empty() || text.size() > 19) return false;
  unsigned long long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  if (n > max) return false;
  *value = n;
  return true;
}

// 0 when the options are good, else the exit status of a usage error.
int ParseOptions(const Args& args, OpenOptions* o) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string* v) {
      if (i + 1 >= args.size()) return false;
      *v = args[++i];
      return true;
    };
    std::string v;
    unsigned long long n = 0;
    if (a == "--settings") {
      if (!value(&o->settingsPath)) return Usage("--settings needs a file");
    } else if (a == "--code-page") {
      if (!value(&v)) return Usage("--code-page needs a number");
      if (!ParseNumber(v, 65535, &n) || !Server::IsSupportedCodePage(static_cast<int>(n))) {
        std::string pages;
        for (int p : Server::SupportedCodePages()) pages += (pages.empty() ? "" : ", ") + std::to_string(p);
        return Usage("--code-page must be one of " + pages);
      }
      o->json.codePage = static_cast<int>(n);
    } else if (a == "--max-size") {
      if (!value(&v) || !ParseNumber(v, 1ull << 30, &n) || n == 0) {
        return Usage("--max-size needs a number of bytes from 1 to 1073741824");
      }
      o->sizeLimit = static_cast<std::size_t>(n);
    } else if (a == "--bytes") {
      o->json.bytes = true;
    } else if (a == "--batch") {
      o->batch = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage("unknown option " + a.substr(0, 40));
    } else if (o->hasInput) {
      return Usage(o->batch ? "takes one input file" : "takes one report (or '-' for standard input)");
    } else {
      o->input = a;
      o->hasInput = true;
    }
  }
  return 0;
}

// Reads lines of at most limit bytes; a longer line is read past, not kept,
// so memory stays bounded whatever the input holds.
class LineReader {
 public:
  // Room for a "\r" and blanks around a report of the full size.
  static constexpr std::size_t kSlack = 16;

  LineReader(std::FILE* in, std::size_t limit) : in_(in), limit_(limit) {}

  // False at the end of the input. *tooLong: the line was over the limit
  // (it is then empty).
  bool Next(std::string* line, bool* tooLong) {
    line->clear();
    *tooLong = false;
    bool any = false;
    while (true) {
      if (pos_ == size_) {
        size_ = std::fread(buffer_, 1, sizeof buffer_, in_);
        pos_ = 0;
        if (size_ == 0) return any;
      }
      any = true;
      const char* start = buffer_ + pos_;
      const void* nl = std::memchr(start, '\n', size_ - pos_);
      const std::size_t piece = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - start) : size_ - pos_;
      if (!*tooLong) {
        if (line->size() + piece > limit_ + kSlack) {
          *tooLong = true;
          line->clear();
        } else {
          line->append(start, piece);
        }
      }
      pos_ += piece;
      if (nl) {
        ++pos_;
        return true;
      }
    }
  }

 private:
  std::FILE* in_;
  std::size_t limit_;
  char buffer_[1 << 16];
  std::size_t pos_ = 0, size_ = 0;
};

std::string_view Trimmed(const std::string& s) {
  const char* const kBlanks = " \t\r\n";
  const std::size_t b = s.find_first_not_of(kBlanks);
  if (b == std::string::npos) return std::string_view();
  return std::string_view(s).substr(b, s.find_last_not_of(kBlanks) - b + 1);
}

bool ReadFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  *text = s.str();
  return !in.bad();
}

int RunBatch(const ReportOpener& opener, const OpenOptions& o) {
  std::FILE* in = stdin;
  if (o.hasInput && o.input != "-") {
    in = std::fopen(o.input.c_str(), "rb");
    if (in == nullptr) return Fail("open", "cannot read " + o.input);
  }
  LineReader reader(in, opener.sizeLimit());
  std::string line, out;
  unsigned long long lines = 0, failed = 0;
  bool tooLong = false;
  while (reader.Next(&line, &tooLong)) {
    ++lines;
    Server::OpenStatus status;
    if (tooLong) {
      OpenedReport report;
      report.status = status = Server::OpenStatus::kTooLarge;
      Server::AppendReportJson(report, o.json, &out);
    } else {
      status = opener.AppendJson(Trimmed(line), o.json, &out);
    }
    if (status != Server::OpenStatus::kOpened) ++failed;
    out.push_back('\n');
    if (out.size() >= (1 << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  const bool readError = std::ferror(in) != 0;
  if (in != stdin) std::fclose(in);
  if (readError) return Fail("open", "the input could not be read to its end");
  if (failed == 0) return 0;
  return Fail("open", std::to_string(failed) + " of " + std::to_string(lines) + " reports did not open");
}

int RunOne(const ReportOpener& opener, const OpenOptions& o) {
  std::string text;
  bool tooLong = false;
  if (!o.hasInput || o.input == "-") {
    // Never more than the limit is kept, whatever standard input holds.
    char buffer[1 << 16];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
      if (!tooLong && text.size() + got <= opener.sizeLimit() + LineReader::kSlack) {
        text.append(buffer, got);
      } else {
        tooLong = true;
        text.clear();
      }
    }
  } else {
    text = o.input;
  }
  OpenedReport report;
  if (tooLong) {
    report.status = Server::OpenStatus::kTooLarge;
  } else {
    report = opener.Open(Trimmed(text));
  }
  std::printf("%s\n", Server::ReportToJson(report, o.json).c_str());
  std::fflush(stdout);
  if (report.ok()) return 0;
  std::fprintf(stderr, "vurn open: %s: %s\n", Server::StatusName(report.status), report.Message().c_str());
  return 1;
}

}  // namespace

int RunOpen(const Args& args) {
  OpenOptions o;
  if (int usage = ParseOptions(args, &o)) return usage;
#ifdef _WIN32
  // Reports are bytes: no line-end translation, and no end of input at ^Z.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  Server::ServerSettings settings = Server::BuiltInSettings();
  if (!o.settingsPath.empty()) {
    std::string text, error;
    if (!ReadFile(o.settingsPath, &text)) return Fail("open", "cannot read settings file " + o.settingsPath);
    std::optional<Server::ServerSettings> parsed = Server::ParseServerSettings(text, &error);
    if (!parsed) return Fail("open", o.settingsPath + ": " + error);
    settings = *parsed;
  }
  const ReportOpener opener(settings, o.sizeLimit);
  return o.batch ? RunBatch(opener, o) : RunOne(opener, o);
}

}  // namespace Vurn::Cli
