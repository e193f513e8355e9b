// vurn open: the server side. Opens one report (argument or standard input)
// or, with --batch, one report per input line, and prints each as JSON.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "cli/commands.h"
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

int Usage(const std::string& message) { return UsageError("open", message); }

// 0 when the options are good, else the exit status of a usage error.
int ParseOptions(const Args& args, OpenOptions* o) {
  std::string error;
  int codePage = -1;
  Args inputs;
  OptionReader reader;
  reader.Value("--settings", &o->settingsPath, "a file");
  reader.Number("--code-page", 0, 65535, &codePage);
  reader.Number("--max-size", 1, 1ull << 30, &o->sizeLimit);
  reader.Flag("--bytes", &o->json.bytes);
  reader.Flag("--batch", &o->batch);
  if (!reader.Read(args, &inputs, &error)) return Usage(error);
  if (inputs.size() > 1) return Usage(o->batch ? "takes one input file" : "takes one report (or '-' for standard input)");
  if (!inputs.empty()) {
    o->input = inputs.front();
    o->hasInput = true;
  }
  if (codePage >= 0) {
    if (!Server::IsSupportedCodePage(codePage)) {
      std::string pages;
      for (int p : Server::SupportedCodePages()) pages += (pages.empty() ? "" : ", ") + std::to_string(p);
      return Usage("--code-page must be one of " + pages);
    }
    o->json.codePage = codePage;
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
  std::string error;
  const std::optional<Server::ServerSettings> settings = LoadServerSettings(o.settingsPath, &error);
  if (!settings) return Fail("open", error);
  const ReportOpener opener(*settings, o.sizeLimit);
  return o.batch ? RunBatch(opener, o) : RunOne(opener, o);
}

}  // namespace Vurn::Cli
