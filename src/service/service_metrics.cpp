/*
 * Keeps the service's counters in memory and writes them out as Prometheus text. The Count and
 * Observe calls add under one mutex, and Text holds the same mutex while it builds its answer, so
 * a scrape sees no half-made update. A decision and its duration arrive by separate calls, though,
 * so a scrape between them can show the one without the other. The maps gain a label value when it
 * is first counted and list their entries in sorted order.
 */
#include "service/service_metrics.h"

#include <cstdio>

namespace Vurn::Service {
namespace {

// Label values come from the recogniser's fixed vocabulary, but a quote, a
// backslash or a line end would still break the text format.
std::string Escape(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '\\' || c == '"') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out;
}

// Nine significant digits print the bucket bounds in short form, 0.0005 as 0.0005 and 1.0 as 1,
// and no double needs more than 16 characters this way.
std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

}  // namespace

void ServiceMetrics::CountDecision(const std::string& kind, const std::string& verdict) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++decisions_[kind];
  // A decision without a verdict is still counted by kind, so the verdicts can add up to less than
  // the decisions.
  if (!verdict.empty()) ++verdicts_[verdict];
}

void ServiceMetrics::CountStoredAnswer() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++storedAnswers_;
}

void ServiceMetrics::CountRefused(const std::string& status) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++refused_[status];
}

void ServiceMetrics::CountDatabaseError() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++databaseErrors_;
}

void ServiceMetrics::CountRequest(const std::string& route, int status) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++requests_[{route, status}];
}

void ServiceMetrics::ObserveDecisionSeconds(double seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (std::size_t i = 0; i < kBuckets.size(); ++i) {
    // The buckets are cumulative, as the format wants: 0.003 s raises the nine from 0.005 up,
    // while 3 s raises none and shows only in +Inf.
    if (seconds <= kBuckets[i]) ++bucketCounts_[i];
  }
  ++latencyCount_;
  latencySum_ += seconds;
}

std::string ServiceMetrics::Text() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string out;
  out += "# HELP vurn_decisions_total Reports decided and recorded, by decision.\n";
  out += "# TYPE vurn_decisions_total counter\n";
  // These three are written even at zero, so their series exist from the first scrape; the loop
  // below skips them, since a series may appear only once.
  for (const char* kind : {"matched", "new", "uncertain"}) {
    const auto it = decisions_.find(kind);
    out += std::string("vurn_decisions_total{decision=\"") + kind + "\"} " +
           std::to_string(it == decisions_.end() ? 0 : it->second) + "\n";
  }
  for (const auto& [kind, n] : decisions_) {
    if (kind == "matched" || kind == "new" || kind == "uncertain") continue;
    out += "vurn_decisions_total{decision=\"" + Escape(kind) + "\"} " + std::to_string(n) + "\n";
  }
  out += "# HELP vurn_counter_verdicts_total The counter's verdicts of recorded decisions.\n";
  out += "# TYPE vurn_counter_verdicts_total counter\n";
  for (const auto& [verdict, n] : verdicts_) {
    out += "vurn_counter_verdicts_total{verdict=\"" + Escape(verdict) + "\"} " + std::to_string(n) + "\n";
  }
  out += "# HELP vurn_reports_refused_total Reports answered with an error and not recorded, by status.\n";
  out += "# TYPE vurn_reports_refused_total counter\n";
  for (const auto& [status, n] : refused_) {
    out += "vurn_reports_refused_total{status=\"" + Escape(status) + "\"} " + std::to_string(n) + "\n";
  }
  out += "# HELP vurn_stored_answers_total Reports answered from an idempotency key's stored decision.\n";
  out += "# TYPE vurn_stored_answers_total counter\n";
  out += "vurn_stored_answers_total " + std::to_string(storedAnswers_) + "\n";
  out += "# HELP vurn_database_errors_total Database calls that failed.\n";
  out += "# TYPE vurn_database_errors_total counter\n";
  out += "vurn_database_errors_total " + std::to_string(databaseErrors_) + "\n";
  out += "# HELP vurn_decision_seconds Time to decide and record one report.\n";
  out += "# TYPE vurn_decision_seconds histogram\n";
  for (std::size_t i = 0; i < kBuckets.size(); ++i) {
    out += "vurn_decision_seconds_bucket{le=\"" + Number(kBuckets[i]) + "\"} " + std::to_string(bucketCounts_[i]) +
           "\n";
  }
  // The +Inf bucket must equal the count, hence the same variable for both.
  out += "vurn_decision_seconds_bucket{le=\"+Inf\"} " + std::to_string(latencyCount_) + "\n";
  out += "vurn_decision_seconds_sum " + Number(latencySum_) + "\n";
  out += "vurn_decision_seconds_count " + std::to_string(latencyCount_) + "\n";
  out += "# HELP vurn_http_requests_total Requests answered, by route and status.\n";
  out += "# TYPE vurn_http_requests_total counter\n";
  for (const auto& [key, n] : requests_) {
    out += "vurn_http_requests_total{route=\"" + Escape(key.first) + "\",code=\"" + std::to_string(key.second) +
           "\"} " + std::to_string(n) + "\n";
  }
  return out;
}

}  // namespace Vurn::Service
