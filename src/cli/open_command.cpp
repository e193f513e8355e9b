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
#include "server/quoted_text.h"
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
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string* v) {
      if (i + 1 >= args.size()) return false;
      *v = args[++i];
      return true;
    };
    std::string v;
    unsigned long long n = 0;
    if (optionsEnded || a == "-" || a.empty() || a[0] != '-') {
      // After "--" every argument is the input, whatever it starts with.
      if (o->hasInput) return Usage(o->batch ? "takes one input file" : "takes one report (or '-' for standard input)");
      o->input = a;
      o->hasInput = true;
    } else if (a == "--") {
      optionsEnded = true;
    } else if (a == "--settings") {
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
    } else {
      return Usage("unknown option " + Server::QuotedText(std::string_view(a).substr(0, 40)) +
                   " (a report that starts with '-' goes after --)");
    }
  }
  return 0;
}

constexpr char kBlanks[] = " \t\r\n";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Input with the blanks around it (space, tab, CR, LF) taken off as it
// comes, kept only up to the size limit: a longer text is read past, not
// kept, so memory stays bounded whatever the input holds, and blanks never
// count towards the limit.
class TrimmedText {
 public:
  explicit TrimmedText(std::size_t limit) : limit_(limit) {}

  void Clear() {
    text_.clear();
    tooLong_ = false;
  }
  void Append(const char* data, std::size_t size) {
    if (tooLong_) return;
    if (text_.empty()) {
      while (size > 0 && IsBlank(*data)) ++data, --size;
    }
    text_.append(data, size);
    if (text_.size() > limit_) {
      // Blanks at the end may still be trimmed; anything more is too much.
      text_.erase(text_.find_last_not_of(kBlanks) + 1);
      if (text_.size() > limit_) {
        tooLong_ = true;
        text_.clear();
      }
    }
  }
  // The text without the blanks at its end; empty when it was too long.
  std::string_view Text() const {
    const std::size_t end = text_.find_last_not_of(kBlanks);
    return end == std::string::npos ? std::string_view() : std::string_view(text_).substr(0, end + 1);
  }
  bool TooLong() const { return tooLong_; }

 private:
  std::size_t limit_;
  std::string text_;
  bool tooLong_ = false;
};

// Lines end at LF; a last line without one is a line too, an input that
// ends with LF has no empty line after it.
class LineReader {
 public:
  LineReader(std::FILE* in, std::size_t limit) : in_(in), line_(limit) {}

  // False at the end of the input.
  bool Next() {
    line_.Clear();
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
      line_.Append(start, piece);
      pos_ += piece;
      if (nl) {
        ++pos_;
        return true;
      }
    }
  }
  const TrimmedText& Line() const { return line_; }

 private:
  std::FILE* in_;
  TrimmedText line_;
  char buffer_[1 << 16];
  std::size_t pos_ = 0, size_ = 0;
};

// Exit status when the input could not be read or the output not written:
// a pipeline must not take a day's reports for processed.
constexpr int kInputOutputFailed = 3;

// Writes all of text to standard output.
bool WriteOut(std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

// The last write and the flush: a full disk or a closed pipe shows here.
bool FinishOutput() { return std::fflush(stdout) == 0 && std::ferror(stdout) == 0; }

int OutputFailed() {
  std::fprintf(stderr, "vurn open: the output could not be written: %s\n", std::strerror(errno));
  return kInputOutputFailed;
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
    if (in == nullptr) {
      std::fprintf(stderr, "vurn open: cannot read %s\n", Server::QuotedText(o.input).c_str());
      return kInputOutputFailed;
    }
  }
  LineReader reader(in, opener.sizeLimit());
  std::string out;
  unsigned long long lines = 0, failed = 0;
  bool written = true;
  while (written && reader.Next()) {
    ++lines;
    Server::OpenStatus status;
    if (reader.Line().TooLong()) {
      OpenedReport report;
      report.status = status = Server::OpenStatus::kTooLarge;
      Server::AppendReportJson(report, o.json, &out);
    } else {
      status = opener.AppendJson(reader.Line().Text(), o.json, &out);
    }
    if (status != Server::OpenStatus::kOpened) ++failed;
    out.push_back('\n');
    if (out.size() >= (1 << 16)) {
      written = WriteOut(out);
      out.clear();
    }
  }
  written = written && WriteOut(out) && FinishOutput();
  const bool readError = std::ferror(in) != 0;
  if (in != stdin) std::fclose(in);
  if (!written) return OutputFailed();
  if (readError) {
    std::fprintf(stderr, "vurn open: the input could not be read to its end\n");
    return kInputOutputFailed;
  }
  if (failed == 0) return 0;
  return Fail("open", std::to_string(failed) + " of " + std::to_string(lines) + " reports did not open");
}

int RunOne(const ReportOpener& opener, const OpenOptions& o) {
  TrimmedText text(opener.sizeLimit());
  if (!o.hasInput || o.input == "-") {
    char buffer[1 << 16];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) text.Append(buffer, got);
    if (std::ferror(stdin) != 0) {
      std::fprintf(stderr, "vurn open: the input could not be read to its end\n");
      return kInputOutputFailed;
    }
  } else {
    text.Append(o.input.data(), o.input.size());
  }
  OpenedReport report;
  if (text.TooLong()) {
    report.status = Server::OpenStatus::kTooLarge;
  } else {
    report = opener.Open(text.Text());
  }
  if (!WriteOut(Server::ReportToJson(report, o.json) + "\n") || !FinishOutput()) return OutputFailed();
  if (report.ok()) return 0;
  // The message quotes every byte of the report outside printable ASCII.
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
    const std::string path = Server::QuotedText(o.settingsPath);
    if (!ReadFile(o.settingsPath, &text)) return Fail("open", "cannot read settings file " + path);
    std::optional<Server::ServerSettings> parsed = Server::ParseServerSettings(text, &error);
    if (!parsed) return Fail("open", path + ": " + error);
    settings = *parsed;
  }
  const ReportOpener opener(settings, o.sizeLimit);
  return o.batch ? RunBatch(opener, o) : RunOne(opener, o);
}

}  // namespace Vurn::Cli
