/* The server side of vurnmsb: opens the sealed reports that the library
 * returns on a station, checks them and splits them into their fields.
 *
 * Reports come from stations the server does not control: every input gives
 * a result with a status, never a crash or an exception. Values are the
 * station's bytes exactly as it sent them (texts in its ANSI code page);
 * ReportToJson decodes them for display.
 *
 * Link with the opener library (libvurn_opener.a) and OpenSSL's libcrypto.
 */
#ifndef VURN_REPORT_OPENER_H
#define VURN_REPORT_OPENER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Vurn::Server {

// The four settings a server needs; they must equal those the station's
// library was built with.
struct ServerSettings {
  std::string sealMarker;  // 4 bytes
  std::string sealIv;      // 8 bytes
  std::string reportKey;   // 7 printable ASCII characters
  std::string hostKey;     // 4 printable ASCII characters
  // (An opener takes keys of 1 to ReportOpener::kMaxKeyBytes bytes.)
};

// Parses the text of a settings file (one "name = value" a line, '#' starts
// a comment line). The four server settings are required; the station-only
// settings may be present and are then checked for their form. On failure
// returns nothing and puts a one-line reason into *error, naming the setting
// or line, never a value.
std::optional<ServerSettings> ParseServerSettings(std::string_view text, std::string* error);

enum class OpenStatus {
  kOpened,                 // the report and its host record opened, in form, and both checks hold
  kTooLarge,               // the input is over the size limit; nothing was done with it
  kNotAReport,             // does not decode, or the marker does not match (wrong settings)
  kTruncated,              // the report's plaintext has no terminating NUL: it was cut short
  kFieldNotInForm,         // a field is missing, out of order or not in its form (see field)
  kHostRecordMissing,      // the report has no field 60
  kHostRecordDoesNotOpen,  // field 60 does not open under the host key
  kCheckFailed,            // H is not the checksum of G, or L not that of K
};

// "opened", "too_large", "not_a_report", "truncated", "field_not_in_form",
// "host_record_missing", "host_record_does_not_open", "check_failed".
const char* StatusName(OpenStatus status);

using Fields = std::vector<std::pair<std::string, std::string>>;

struct OpenedReport {
  OpenStatus status = OpenStatus::kNotAReport;
  // With kFieldNotInForm, which field: a report field by its key as it
  // stands, cut to 8 bytes ("56", "50", or the bytes of an unknown key); a
  // host-record field as "host_record." and its letter ("host_record.K");
  // "report_prefix" when the text does not start with "3|". The names of
  // the opener's own are longer than 8 bytes, so no key can pass for them.
  std::string field;
  // The report's fields in report order, "50" and "60" as they stand. Empty
  // unless the whole report is in form (every status from
  // kHostRecordMissing on, and kOpened).
  Fields fields;
  // The pairs of field "50" ("6", "7", "8", "32"), when it is present.
  Fields request;
  // The host record "A" to "M", when it opened and is in form (kOpened and
  // kCheckFailed).
  Fields hostRecord;
  bool timeChecksumOk = false;  // H is the signed checksum of G
  bool pathChecksumOk = false;  // L is the signed checksum of K

  bool ok() const { return status == OpenStatus::kOpened; }
  // The value of a report field, or null when it is absent.
  const std::string* Field(std::string_view key) const;
  // The value of a host-record field, or null.
  const std::string* HostField(std::string_view key) const;
  // One line saying what the status means for this report, in printable
  // ASCII: a key's bytes outside it, and a backslash, are written \xNN.
  std::string Message() const;
};

struct JsonOptions {
  int codePage = 1252;  // the station's ANSI code page
  bool bytes = false;   // every value as lower-case hex of its bytes instead
};

struct OpenedViews;

// Opens reports under one set of settings. The two key schedules are made
// once, here; Open changes nothing in the opener, so one opener may serve
// any number of threads at once.
class ReportOpener {
 public:
  static constexpr std::size_t kDefaultSizeLimit = 1u << 20;  // 1 MiB
  // The longest key: the most that the JDK's Blowfish takes (OpenSSL's
  // takes 72), so that every key one opener takes the other takes too.
  static constexpr std::size_t kMaxKeyBytes = 56;

  // Throws std::invalid_argument when the marker is not 4 bytes, the IV not
  // 8 bytes or a key empty or longer than kMaxKeyBytes (ParseServerSettings
  // never gives such).
  explicit ReportOpener(const ServerSettings& settings, std::size_t sizeLimit = kDefaultSizeLimit);
  ~ReportOpener();
  ReportOpener(ReportOpener&&) noexcept;
  ReportOpener& operator=(ReportOpener&&) noexcept;
  ReportOpener(const ReportOpener&) = delete;
  ReportOpener& operator=(const ReportOpener&) = delete;

  std::size_t sizeLimit() const;

  // report: the text an operation returned, exactly: no blank or line end
  // around it (vurn open trims those first). Input longer than the size
  // limit gives kTooLarge before anything else is done.
  OpenedReport Open(std::string_view report) const;
  // The same into an existing result, reusing its storage (for batches).
  void Open(std::string_view report, OpenedReport* out) const;
  // Opens a report and appends its JSON object (that of ReportToJson) to
  // *out without making a result first; returns the status.
  OpenStatus AppendJson(std::string_view report, const JsonOptions& options, std::string* out) const;

 private:
  void OpenViews(std::string_view report, OpenedViews* out) const;
  struct Keys;
  std::unique_ptr<Keys> keys_;
  std::size_t sizeLimit_;
};

// One report, for callers that open one now and then.
OpenedReport OpenReport(std::string_view report, const ServerSettings& settings);

// Splits a host record's plaintext "A=..;B=..; .. M=;" into its fields,
// reading K from the end so that a path holding ";L=..;" stays whole. On a
// field not in its form returns false with its letter ("K") in *badField.
bool ParseHostRecordText(std::string_view text, Fields* out, std::string* badField);

// The report's checksum (fields 6, H and L) of any bytes, as signed 32 bits.
std::int32_t SignedChecksum(std::string_view bytes);
// Field I of the report made when the station's counter stood at n.
std::int32_t SequenceValue(std::uint32_t n);

// Code pages whose bytes ReportToJson can show as text.
bool IsSupportedCodePage(int codePage);
const std::vector<int>& SupportedCodePages();
// bytes, read in a Windows ANSI code page, as UTF-8. Bytes the code page
// leaves undefined become U+FFFD. An unsupported page gives Windows-1252.
std::string DecodeCodePage(std::string_view bytes, int codePage);

// One JSON object on one line: "status", "error" (unless opened), "field"
// (with field_not_in_form), "fields", "request", "host_record" (or null) and
// "checks" (or null). No key or setting ever appears in it. With bytes,
// "field" and "error" are hex of their bytes like every value.
std::string ReportToJson(const OpenedReport& report, const JsonOptions& options = JsonOptions());
// The same appended to *out.
void AppendReportJson(const OpenedReport& report, const JsonOptions& options, std::string* out);

}  // namespace Vurn::Server

#endif  // VURN_REPORT_OPENER_H
