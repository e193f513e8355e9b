// A report as it opened, as views into the opener's scratch of this thread:
// what the result and the JSON are both made from, so that a batch can write
// JSON without copying each value first.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "server/report_forms.h"
#include "vurn_report_opener.h"

namespace Vurn::Server {

struct OpenedViews {
  OpenStatus status = OpenStatus::kNotAReport;
  std::string_view field;
  const FieldView* fields = nullptr;  // the report's fields, when it is in form
  std::size_t fieldCount = 0;
  const FieldView* request = nullptr;
  std::size_t requestCount = 0;
  const FieldView* hostRecord = nullptr;  // when the host record opened in form
  std::size_t hostRecordCount = 0;
  bool timeChecksumOk = false;
  bool pathChecksumOk = false;
};

std::string StatusMessage(OpenStatus status, std::string_view field, bool timeChecksumOk, bool pathChecksumOk);

void AppendViewsJson(const OpenedViews& report, const JsonOptions& options, std::string* out);

}  // namespace Vurn::Server
