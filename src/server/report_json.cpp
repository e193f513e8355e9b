// The opened report as one line of JSON, values decoded from the station's
// code page or written as hex of their bytes.
#include <string>
#include <vector>

#include "server/code_pages.h"
#include "server/json_string.h"
#include "server/opened_views.h"
#include "vurn_report_opener.h"

namespace Vurn::Server {
namespace {

// An unlisted page falls back to 1252, which kCodePageTables has to contain: the second look-up is
// dereferenced without a test.
const CodePageTable& TableOrDefault(int codePage) {
  const CodePageTable* table = FindCodePageTable(codePage);
  return table != nullptr ? *table : *FindCodePageTable(1252);
}

constexpr char kHex[] = "0123456789abcdef";

// A JSON string of the bytes: decoded through the table, or as hex.
void AppendValue(std::string_view bytes, const CodePageTable& table, bool hex, std::string* out) {
  if (!hex) {
    AppendJsonString(bytes, &table, out);
    return;
  }
  out->push_back('"');
  std::size_t at = out->size();
  // Hex takes exactly two digits per byte, so the string grows once and is filled by index: byte
  // 0xE9 becomes e9. Hex digits need no escaping, which is why this path can bypass
  // AppendJsonString.
  out->resize(at + 2 * bytes.size());
  for (char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    (*out)[at++] = kHex[c >> 4];
    (*out)[at++] = kHex[c & 15];
  }
  out->push_back('"');
}

// Keys and messages are ASCII of this program.
void AppendText(std::string_view text, std::string* out) {
  // Bound on first use, so later texts skip the look-up. The hex flag passed below is false, which
  // keeps the status readable even when options.bytes turns the values into hex.
  static const CodePageTable& ascii = TableOrDefault(1252);
  AppendValue(text, ascii, false, out);
}

// Pairs are written in array order and equal keys are not merged. A count of zero gives {} without
// touching fields, which may then be null.
void AppendObject(const FieldView* fields, std::size_t count, const CodePageTable& table, bool hex,
                  std::string* out) {
  out->push_back('{');
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out->push_back(',');
    // Keys are the report's own field names, in their forms: plain text.
    out->push_back('"');
    out->append(fields[i].first);
    out->append("\":", 2);
    AppendValue(fields[i].second, table, hex, out);
  }
  out->push_back('}');
}

// The views point into the strings of fields, so that object must outlive the result and stay
// unchanged while it is used.
std::vector<FieldView> Views(const Fields& fields) {
  std::vector<FieldView> views;
  views.reserve(fields.size());
  for (const auto& f : fields) views.emplace_back(f.first, f.second);
  return views;
}

}  // namespace

// A page refused here still decodes elsewhere in this file, through the 1252 fallback, so a caller
// that wants an error has to ask first.
bool IsSupportedCodePage(int codePage) { return FindCodePageTable(codePage) != nullptr; }

const std::vector<int>& SupportedCodePages() {
  // Filled on the first call, in table order; later calls return the same vector.
  static const std::vector<int> pages = [] {
    std::vector<int> p;
    for (std::size_t i = 0; i < kCodePageTableCount; ++i) p.push_back(kCodePageTables[i].page);
    return p;
  }();
  return pages;
}

std::string DecodeCodePage(std::string_view bytes, int codePage) {
  const CodePageTable& table = TableOrDefault(codePage);
  std::string out;
  // A lower bound: a byte from 0x80 up takes two or three bytes in UTF-8, so the string may still
  // grow.
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // Unlike AppendJsonString, this leaves control bytes, quotes and backslashes as they are; the
    // result is plain text, not JSON.
    AppendUtf8(c < 0x80 ? c : table.upper[c - 0x80], &out);
  }
  return out;
}

// The keys fields, request, host_record and checks are written for every status, while error and
// field depend on it. Pieces are appended straight to out, behind whatever it already holds.
void AppendViewsJson(const OpenedViews& report, const JsonOptions& options, std::string* out) {
  const CodePageTable& table = TableOrDefault(options.codePage);
  out->append("{\"status\":");
  AppendText(StatusName(report.status), out);
  if (report.status != OpenStatus::kOpened) {
    out->append(",\"error\":");
    // Printable ASCII (a key's other bytes quoted), or its bytes in hex.
    AppendValue(StatusMessage(report.status, report.field, report.timeChecksumOk, report.pathChecksumOk), table,
                options.bytes, out);
  }
  if (report.status == OpenStatus::kFieldNotInForm) {
    out->append(",\"field\":");
    // A key may hold any byte but '=': decoded like a value, or as its bytes.
    AppendValue(report.field, table, options.bytes, out);
  }
  out->append(",\"fields\":");
  AppendObject(report.fields, report.fieldCount, table, options.bytes, out);
  out->append(",\"request\":");
  AppendObject(report.request, report.requestCount, table, options.bytes, out);
  out->append(",\"host_record\":");
  // Null checks tell a reader that no host record was there to compare, which false would not.
  if (report.hostRecordCount == 0) {
    out->append("null,\"checks\":null}");
    return;
  }
  AppendObject(report.hostRecord, report.hostRecordCount, table, options.bytes, out);
  out->append(",\"checks\":{\"H_is_checksum_of_G\":");
  out->append(report.timeChecksumOk ? "true" : "false");
  out->append(",\"L_is_checksum_of_K\":");
  out->append(report.pathChecksumOk ? "true" : "false");
  out->append("}}");
}

void AppendReportJson(const OpenedReport& report, const JsonOptions& options, std::string* out) {
  const std::vector<FieldView> fields = Views(report.fields), request = Views(report.request),
                               host = Views(report.hostRecord);
  OpenedViews v;
  v.status = report.status;
  v.field = report.field;
  // v borrows from the three local vectors and from report, so all of them have to live until
  // AppendViewsJson returns. An empty vector may give a null pointer here, but its count of zero
  // keeps it unread.
  v.fields = fields.data();
  v.fieldCount = fields.size();
  v.request = request.data();
  v.requestCount = request.size();
  v.hostRecord = host.data();
  v.hostRecordCount = host.size();
  v.timeChecksumOk = report.timeChecksumOk;
  v.pathChecksumOk = report.pathChecksumOk;
  AppendViewsJson(v, options, out);
}

// Adds no line end; a caller that writes one report per line supplies it.
std::string ReportToJson(const OpenedReport& report, const JsonOptions& options) {
  std::string out;
  AppendReportJson(report, options, &out);
  return out;
}

}  // namespace Vurn::Server
