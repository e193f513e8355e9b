/*
 * Opens a sealed report in two layers: the report text under one key, then the host record found
 * among its fields under another. OpenViews does that work and hands out views into buffers kept
 * per thread; Open copies them into a result that owns its strings, and AppendJson writes them out
 * before the thread's next call reuses the buffers. A stage that fails sets a status and returns,
 * leaving in place what earlier stages handed out. The keys are prepared once in the constructor,
 * so one opener serves many reports.
 */
#include <array>
#include <stdexcept>
#include <string>

#include "codec/checksum.h"
#include "server/opened_views.h"
#include "server/quoted_text.h"
#include "server/report_forms.h"
#include "server/seal_reader.h"
#include "vurn_report_opener.h"

namespace Vurn::Server {
namespace {

// Scratch of one thread: the station's texts are short, so after the first
// reports nothing is allocated here any more.
struct Scratch {
  // Two buffers, because the report's fields are still handed out after the host record has been
  // opened into the second one.
  std::string report, host;
  ReportParts parts;
  std::array<FieldView, kHostRecordFields> record;
};

Scratch& ThreadScratch() {
  thread_local Scratch scratch;
  return scratch;
}

// Writes pairs into *out in place, so that a reused result keeps the storage
// of its strings.
void Assign(const FieldView* from, std::size_t count, Fields* out) {
  out->resize(count);  // from may be null with a count of 0
  for (std::size_t i = 0; i < count; ++i) {
    (*out)[i].first.assign(from[i].first.data(), from[i].first.size());
    (*out)[i].second.assign(from[i].second.data(), from[i].second.size());
  }
}

bool ChecksumMatches(std::string_view text, std::string_view written) {
  std::int32_t value;
  // value is unset when the parse fails, so the parse has to come first in this condition.
  return ParseSignedDecimal(written, &value) && value == SignedChecksum(text);
}

// "host_record.K" for the letter K: apart from every report field's key.
std::string_view HostRecordFieldName(std::string_view letter) {
  static const char* const kNames[kHostRecordFields] = {
      "host_record.A", "host_record.B", "host_record.C", "host_record.D", "host_record.E",
      "host_record.F", "host_record.G", "host_record.H", "host_record.I", "host_record.J",
      "host_record.K", "host_record.L", "host_record.M"};
  // 'K' gives 10 and so "host_record.K". A character below 'A' wraps to a huge index, and a letter
  // that is empty or longer than one character takes the limit itself; both fall back to the bare
  // "host_record".
  const std::size_t i = letter.size() == 1 ? static_cast<std::size_t>(letter[0] - 'A') : kHostRecordFields;
  return i < kHostRecordFields ? std::string_view(kNames[i]) : std::string_view("host_record");
}

// Linear search in which the first of equal keys wins; null means the key is absent. The pointer
// leads into fields and lasts only while that vector is left unchanged.
const std::string* Find(const Fields& fields, std::string_view key) {
  for (const auto& f : fields) {
    if (f.first == key) return &f.second;
  }
  return nullptr;
}

}  // namespace

// Both readers share the marker and the IV and differ only in their key.
struct ReportOpener::Keys {
  Keys(const ServerSettings& s)
      : report(s.reportKey, s.sealMarker, s.sealIv), host(s.hostKey, s.sealMarker, s.sealIv) {}
  SealReader report;
  SealReader host;
};

ReportOpener::ReportOpener(const ServerSettings& settings, std::size_t sizeLimit) : sizeLimit_(sizeLimit) {
  auto keyFits = [](const std::string& key) { return !key.empty() && key.size() <= kMaxKeyBytes; };
  // These lengths must hold before Keys is built, since SealReader copies exactly 4 and 8 bytes
  // from the marker and the IV whatever their size.
  if (settings.sealMarker.size() != 4 || settings.sealIv.size() != 8 || !keyFits(settings.reportKey) ||
      !keyFits(settings.hostKey)) {
    throw std::invalid_argument("settings need a 4-byte marker, an 8-byte IV and two keys of 1 to 56 bytes");
  }
  keys_.reset(new Keys(settings));
}

// Defaulted here, below the definition of Keys, since destroying the owned Keys needs the complete
// type.
ReportOpener::~ReportOpener() = default;
ReportOpener::ReportOpener(ReportOpener&&) noexcept = default;
ReportOpener& ReportOpener::operator=(ReportOpener&&) noexcept = default;

std::size_t ReportOpener::sizeLimit() const { return sizeLimit_; }

OpenedReport ReportOpener::Open(std::string_view report) const {
  OpenedReport out;
  Open(report, &out);
  return out;
}

// The pointers in *out lead into this thread's Scratch, so they hold only until the next
// OpenViews, Open or AppendJson on the same thread.
void ReportOpener::OpenViews(std::string_view report, OpenedViews* out) const {
  *out = OpenedViews();
  // Checked before any decoding, so a larger input costs no work; a report of exactly sizeLimit_
  // bytes still goes on.
  if (report.size() > sizeLimit_) {
    out->status = OpenStatus::kTooLarge;
    return;
  }
  Scratch& s = ThreadScratch();
  std::string_view text;
  // true selects the alphabet in which ';' is the 64th digit; the host record below passes false
  // for '/'.
  switch (keys_->report.Open(report, true, &s.report, &text)) {
    case SealOutcome::kOpened:
      break;
    case SealOutcome::kNotSealed:
      out->status = OpenStatus::kNotAReport;
      return;
    case SealOutcome::kCutShort:
      out->status = OpenStatus::kTruncated;
      return;
  }
  if (!SplitReportText(text, &s.parts, &out->field)) {
    out->status = OpenStatus::kFieldNotInForm;
    return;
  }
  // From here on the report's own fields are handed out even if the host record turns out missing
  // or unreadable.
  out->fields = s.parts.fields.data();
  out->fieldCount = s.parts.fieldCount;
  out->request = s.parts.request.data();
  out->requestCount = s.parts.requestCount;
  if (s.parts.hostRecord == nullptr) {
    out->status = OpenStatus::kHostRecordMissing;
    return;
  }
  std::string_view record;
  if (keys_->host.Open(s.parts.hostRecord->second, false, &s.host, &record) != SealOutcome::kOpened) {
    out->status = OpenStatus::kHostRecordDoesNotOpen;
    return;
  }
  std::array<std::string_view, kHostRecordFields> values;
  std::string_view letter;
  if (!SplitHostRecordText(record, &values, &letter)) {
    out->status = OpenStatus::kFieldNotInForm;
    out->field = HostRecordFieldName(letter);
    return;
  }
  static const char kLetters[] = "ABCDEFGHIJKLM";
  for (std::size_t i = 0; i < kHostRecordFields; ++i) s.record[i] = {std::string_view(kLetters + i, 1), values[i]};
  out->hostRecord = s.record.data();
  out->hostRecordCount = kHostRecordFields;
  // Index 0 is A, so 6 and 7 are G and H, and 10 and 11 are K and L.
  out->timeChecksumOk = ChecksumMatches(values[6], values[7]);
  out->pathChecksumOk = ChecksumMatches(values[10], values[11]);
  // A failed check still leaves all the fields in *out; only the status and the two flags tell.
  out->status = out->timeChecksumOk && out->pathChecksumOk ? OpenStatus::kOpened : OpenStatus::kCheckFailed;
}

void ReportOpener::Open(std::string_view report, OpenedReport* out) const {
  // The result's strings keep their storage from one report to the next.
  OpenedViews v;
  OpenViews(report, &v);
  out->status = v.status;
  out->field.assign(v.field.data(), v.field.size());
  Assign(v.fields, v.fieldCount, &out->fields);
  Assign(v.request, v.requestCount, &out->request);
  Assign(v.hostRecord, v.hostRecordCount, &out->hostRecord);
  out->timeChecksumOk = v.timeChecksumOk;
  out->pathChecksumOk = v.pathChecksumOk;
}

// JSON is appended whatever the status, so a failed report also yields output; callers have to
// look at the returned status.
OpenStatus ReportOpener::AppendJson(std::string_view report, const JsonOptions& options, std::string* out) const {
  OpenedViews v;
  OpenViews(report, &v);
  AppendViewsJson(v, options, out);
  return v.status;
}

// Builds both key schedules for this single report; to open many, keep one ReportOpener. Settings
// of the wrong lengths throw from its constructor.
OpenedReport OpenReport(std::string_view report, const ServerSettings& settings) {
  return ReportOpener(settings).Open(report);
}

bool ParseHostRecordText(std::string_view text, Fields* out, std::string* badField) {
  std::array<std::string_view, kHostRecordFields> values;
  std::string_view bad;
  if (!SplitHostRecordText(text, &values, &bad)) {
    if (badField != nullptr) badField->assign(bad.data(), bad.size());
    return false;
  }
  // *out is cleared only once the split has succeeded, so on failure it keeps its old contents.
  out->clear();
  for (std::size_t i = 0; i < kHostRecordFields; ++i) {
    out->emplace_back(std::string(1, static_cast<char>('A' + i)), std::string(values[i]));
  }
  return true;
}

const std::string* OpenedReport::Field(std::string_view key) const { return Find(fields, key); }
const std::string* OpenedReport::HostField(std::string_view key) const { return Find(hostRecord, key); }

const char* StatusName(OpenStatus status) {
  switch (status) {
    case OpenStatus::kOpened: return "opened";
    case OpenStatus::kTooLarge: return "too_large";
    case OpenStatus::kNotAReport: return "not_a_report";
    case OpenStatus::kTruncated: return "truncated";
    case OpenStatus::kFieldNotInForm: return "field_not_in_form";
    case OpenStatus::kHostRecordMissing: return "host_record_missing";
    case OpenStatus::kHostRecordDoesNotOpen: return "host_record_does_not_open";
    case OpenStatus::kCheckFailed: return "check_failed";
  }
  return "unknown";
}

std::string StatusMessage(OpenStatus status, std::string_view field, bool timeChecksumOk, bool pathChecksumOk) {
  constexpr std::string_view kHostPrefix = "host_record.";
  switch (status) {
    case OpenStatus::kOpened:
      return "the report and its host record opened and both checks hold";
    case OpenStatus::kTooLarge:
      return "the input is larger than the size limit";
    case OpenStatus::kNotAReport:
      return "not a report under these settings: it does not decode or its marker does not match";
    case OpenStatus::kTruncated:
      return "the report is cut short: its sealed text has no terminating NUL";
    case OpenStatus::kFieldNotInForm:
      if (field == kReportPrefix) return "the report does not start with its prefix 3|";
      // Exactly one character has to follow the prefix: "host_record.K" gives "host record field
      // K", while the bare "host_record" goes on to the quoted form below.
      if (field.size() == kHostPrefix.size() + 1 && field.substr(0, kHostPrefix.size()) == kHostPrefix) {
        return "host record field " + std::string(field.substr(kHostPrefix.size())) + " is not in its form";
      }
      return "field " + QuotedText(field) + " is not in its form";
    case OpenStatus::kHostRecordMissing:
      return "the report has no host record (field 60)";
    case OpenStatus::kHostRecordDoesNotOpen:
      return "the host record (field 60) does not open under the host key";
    case OpenStatus::kCheckFailed:
      if (!timeChecksumOk && !pathChecksumOk) return "H is not the checksum of G, and L is not the checksum of K";
      return timeChecksumOk ? "L is not the checksum of K" : "H is not the checksum of G";
  }
  return "unknown status";
}

std::string OpenedReport::Message() const { return StatusMessage(status, field, timeChecksumOk, pathChecksumOk); }

// The cast keeps the 32 bits and reads them as signed, so 0xFFFFFFFF becomes -1, the form
// ChecksumMatches compares with.
std::int32_t SignedChecksum(std::string_view bytes) {
  return static_cast<std::int32_t>(Codec::Crc32Update(bytes.data(), bytes.size(), 0xFFFFFFFFu));
}

std::int32_t SequenceValue(std::uint32_t n) {
  const std::string text = std::to_string(n);
  const std::uint32_t next = n == UINT32_MAX ? n : n + 1;  // the station's counter stops at its limit
  // The text is of n itself but the XOR uses the next count: for n = 7 the checksum of "7" is
  // combined with 8.
  return static_cast<std::int32_t>(Codec::Crc32OfString(text, 0xFFFFFFFFu) ^ next);
}

}  // namespace Vurn::Server
