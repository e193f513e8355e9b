// The report's plaintext and its host record, split into views and checked
// field by field against the forms the station writes. The station's own
// fields have fixed forms; only the caller's first text (inside field 50)
// and the host path (K) may hold any byte, so each is found from the fixed
// text around it rather than by a separator it may itself contain.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace Vurn::Server {

using FieldView = std::pair<std::string_view, std::string_view>;

struct ReportParts {
  std::array<FieldView, 17> fields;
  std::size_t fieldCount = 0;
  std::array<FieldView, 4> request;
  std::size_t requestCount = 0;
  const FieldView* hostRecord = nullptr;  // field "60" among fields
};

// The opener's name for a text that does not start with "3|".
constexpr std::string_view kReportPrefix = "report_prefix";
// Keys of unknown or misplaced fields are named by at most this many bytes:
// fewer than any name of the opener's own.
constexpr std::size_t kKeyShown = 8;

// False with the key of the first field not in its form (or missing, or out
// of order, or empty) in *badField; kReportPrefix when the text does not
// start with "3|".
bool SplitReportText(std::string_view text, ReportParts* out, std::string_view* badField);

constexpr std::size_t kHostRecordFields = 13;  // "A" to "M"

// False with the letter of the first field not in its form in *badField.
bool SplitHostRecordText(std::string_view text, std::array<std::string_view, kHostRecordFields>* values,
                         std::string_view* badField);

// A signed 32-bit decimal exactly as the station writes one: an optional
// '-', no leading zero, no '+', not "-0".
bool ParseSignedDecimal(std::string_view text, std::int32_t* value);

}  // namespace Vurn::Server
