// A request body of reports, one a line, checked against the limits before
// anything is decided.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Vurn::Service {

struct BatchLimits {
  std::size_t maxBodyBytes = 8u << 20;   // the whole request body
  std::size_t maxLineBytes = 64u << 10;  // one report (a report is a few KiB)
  std::size_t maxReports = 1000;         // reports in one request
  std::size_t maxKeyBytes = 200;         // an Idempotency-Key
};

enum class BatchStatus {
  kOk,
  kEmpty,         // no report in the body
  kBodyTooLarge,
  kLineTooLarge,
  kTooManyReports,
};

struct ReportBatch {
  BatchStatus status = BatchStatus::kEmpty;
  std::vector<std::string_view> reports;  // views into the body
  std::size_t badLine = 0;                // with kLineTooLarge: its 1-based number
};

// Splits on line feeds; blanks and carriage returns around a report and
// blank lines are dropped.
ReportBatch SplitReports(std::string_view body, const BatchLimits& limits);

// Whether a text may serve as an Idempotency-Key: 1 to maxKeyBytes printable
// ASCII characters.
bool IsValidIdempotencyKey(std::string_view key, const BatchLimits& limits);

// The key each report of a batch is recorded under: the request's key alone
// for a single report, "<key>#<n>" (1-based) for the reports of a batch.
std::string ReportKey(std::string_view requestKey, std::size_t index, std::size_t count);

}  // namespace Vurn::Service
