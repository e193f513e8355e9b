#include <stdexcept>
#include <string>

#include "codec/checksum.h"
#include "server/report_forms.h"
#include "server/seal_reader.h"
#include "vurn_report_opener.h"

namespace Vurn::Server {
namespace {

// Scratch of one thread: the station's texts are short, so after the first
// reports nothing is allocated here any more.
struct Scratch {
  std::string work, report, host;
};

Scratch& ThreadScratch() {
  thread_local Scratch scratch;
  return scratch;
}

// Writes pairs into *out in place, so that a reused result keeps the storage
// of its strings.
void Assign(const FieldView* from, std::size_t count, Fields* out) {
  out->resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    (*out)[i].first.assign(from[i].first.data(), from[i].first.size());
    (*out)[i].second.assign(from[i].second.data(), from[i].second.size());
  }
}

bool ChecksumMatches(std::string_view text, std::string_view written) {
  std::int32_t value;
  return ParseSignedDecimal(written, &value) && value == SignedChecksum(text);
}

const std::string* Find(const Fields& fields, std::string_view key) {
  for (const auto& f : fields) {
    if (f.first == key) return &f.second;
  }
  return nullptr;
}

}  // namespace

struct ReportOpener::Keys {
  Keys(const ServerSettings& s)
      : report(s.reportKey, s.sealMarker, s.sealIv), host(s.hostKey, s.sealMarker, s.sealIv) {}
  SealReader report;
  SealReader host;
};

ReportOpener::ReportOpener(const ServerSettings& settings, std::size_t sizeLimit) : sizeLimit_(sizeLimit) {
  if (settings.sealMarker.size() != 4 || settings.sealIv.size() != 8 || settings.reportKey.empty() ||
      settings.hostKey.empty()) {
    throw std::invalid_argument("settings need a 4-byte marker, an 8-byte IV and both keys");
  }
  keys_.reset(new Keys(settings));
}

ReportOpener::~ReportOpener() = default;
ReportOpener::ReportOpener(ReportOpener&&) noexcept = default;
ReportOpener& ReportOpener::operator=(ReportOpener&&) noexcept = default;

std::size_t ReportOpener::sizeLimit() const { return sizeLimit_; }

OpenedReport ReportOpener::Open(std::string_view report) const {
  OpenedReport out;
  Open(report, &out);
  return out;
}

void ReportOpener::Open(std::string_view report, OpenedReport* out) const {
  // The result's strings keep their storage from one report to the next:
  // each part is emptied only where this report leaves it without values.
  std::size_t filled = 0;  // 1: fields and request, 2: the host record too
  auto finish = [out, &filled](OpenStatus status) {
    out->status = status;
    if (status != OpenStatus::kFieldNotInForm) out->field.clear();
    if (filled < 1) out->fields.clear(), out->request.clear();
    if (filled < 2) out->hostRecord.clear(), out->timeChecksumOk = out->pathChecksumOk = false;
  };
  if (report.size() > sizeLimit_) return finish(OpenStatus::kTooLarge);

  Scratch& s = ThreadScratch();
  std::string_view text;
  switch (keys_->report.Open(report, true, &s.work, &s.report, &text)) {
    case SealOutcome::kOpened:
      break;
    case SealOutcome::kNotSealed:
      return finish(OpenStatus::kNotAReport);
    case SealOutcome::kCutShort:
      return finish(OpenStatus::kTruncated);
  }

  ReportParts parts;
  std::string_view bad;
  if (!SplitReportText(text, &parts, &bad)) {
    out->field.assign(bad.data(), bad.size());
    return finish(OpenStatus::kFieldNotInForm);
  }
  Assign(parts.fields.data(), parts.fieldCount, &out->fields);
  Assign(parts.request.data(), parts.requestCount, &out->request);
  filled = 1;
  if (parts.hostRecord == nullptr) return finish(OpenStatus::kHostRecordMissing);

  std::string_view record;
  if (keys_->host.Open(parts.hostRecord->second, false, &s.work, &s.host, &record) != SealOutcome::kOpened) {
    return finish(OpenStatus::kHostRecordDoesNotOpen);
  }
  std::array<std::string_view, kHostRecordFields> values;
  if (!SplitHostRecordText(record, &values, &bad)) {
    out->field.assign(bad.data(), bad.size());
    return finish(OpenStatus::kFieldNotInForm);
  }
  static const char kLetters[] = "ABCDEFGHIJKLM";
  std::array<FieldView, kHostRecordFields> pairs;
  for (std::size_t i = 0; i < kHostRecordFields; ++i) pairs[i] = {std::string_view(kLetters + i, 1), values[i]};
  Assign(pairs.data(), kHostRecordFields, &out->hostRecord);
  out->timeChecksumOk = ChecksumMatches(values[6], values[7]);
  out->pathChecksumOk = ChecksumMatches(values[10], values[11]);
  filled = 2;
  finish(out->timeChecksumOk && out->pathChecksumOk ? OpenStatus::kOpened : OpenStatus::kCheckFailed);
}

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

std::string OpenedReport::Message() const {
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
      if (field == "prefix") return "the report does not start with its prefix 3|";
      if (field.size() == 1 && field[0] >= 'A' && field[0] <= 'M') return "host record field " + field + " is not in its form";
      return "field " + field + " is not in its form";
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

std::int32_t SignedChecksum(std::string_view bytes) {
  return static_cast<std::int32_t>(Crc32Update(bytes.data(), bytes.size(), 0xFFFFFFFFu));
}

std::int32_t SequenceValue(std::uint32_t n) {
  const std::string text = std::to_string(n);
  const std::uint32_t next = n == UINT32_MAX ? n : n + 1;  // the station's counter stops at its limit
  return static_cast<std::int32_t>(Crc32OfString(text, 0xFFFFFFFFu) ^ next);
}

}  // namespace Vurn::Server
