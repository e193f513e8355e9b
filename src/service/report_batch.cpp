/*
 * Cuts a request body into reports, one per line, and derives the idempotency key of each.
 * Exceeding a limit gives up the whole batch, with no reports left in it.
 */
#include "service/report_batch.h"

namespace Vurn::Service {

ReportBatch SplitReports(std::string_view body, const BatchLimits& limits) {
  ReportBatch batch;
  if (body.size() > limits.maxBodyBytes) {
    batch.status = BatchStatus::kBodyTooLarge;
    return batch;
  }
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  while (start < body.size()) {
    std::size_t end = body.find('\n', start);
    if (end == std::string_view::npos) end = body.size();
    std::string_view line = body.substr(start, end - start);
    start = end + 1;
    // Blank lines count too, so badLine is the line's place in the body as sent.
    ++lineNumber;
    // A report is base64: blanks around it are the sender's, not its own.
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) continue;
    line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
    if (line.size() > limits.maxLineBytes) {
      batch.status = BatchStatus::kLineTooLarge;
      batch.badLine = lineNumber;
      batch.reports.clear();
      return batch;
    }
    // Tested before adding: exactly maxReports pass, and blank lines after them do no harm.
    if (batch.reports.size() == limits.maxReports) {
      batch.status = BatchStatus::kTooManyReports;
      batch.reports.clear();
      return batch;
    }
    batch.reports.push_back(line);
  }
  batch.status = batch.reports.empty() ? BatchStatus::kEmpty : BatchStatus::kOk;
  return batch;
}

bool IsValidIdempotencyKey(std::string_view key, const BatchLimits& limits) {
  if (key.empty() || key.size() > limits.maxKeyBytes) return false;
  for (unsigned char c : key) {
    // Printable ASCII without the space; unsigned, bytes above 0x7f compare as large and are
    // refused.
    if (c < 0x21 || c > 0x7e) return false;
  }
  return true;
}

std::string ReportKey(std::string_view requestKey, std::size_t index, std::size_t count) {
  if (requestKey.empty()) return {};
  std::string key(requestKey);
  // With key "k" and three reports, index 0 gives "k#1"; a lone report keeps "k".
  if (count > 1) key += "#" + std::to_string(index + 1);
  return key;
}

}  // namespace Vurn::Service
