// The server side of a report: opens it with a settings file's values,
// checks it and splits it into its fields. Reports come from stations that
// are not trusted, so any text must give either a report or an error.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/settings_file.h"

namespace Vurn::Server {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct OpenedHostRecord {
  Fields fields;              // "A" .. "M", in order
  bool timeChecksumOk = false;  // H is the checksum of G
  bool pathChecksumOk = false;  // L is the checksum of K
};

struct OpenedReport {
  std::string prefix;   // the bare "3" in front of the fields
  Fields fields;        // in report order; "50" and "60" as they stand
  Fields requestFields;  // the pairs of field "50", if any
  std::optional<OpenedHostRecord> hostRecord;  // field "60" opened
};

// report: the text an operation returned ("/" written as ";").
std::optional<OpenedReport> OpenReport(const std::string& report, const SettingsValues& settings,
                                       std::string* error);

// Splits a host record's plaintext "A=..;B=..;...;M=;" into its fields.
std::optional<Fields> ParseHostRecordText(const std::string& text);

// The opened report as JSON text (no key ever appears in it).
std::string ReportToJson(const OpenedReport& report);

}  // namespace Vurn::Server
