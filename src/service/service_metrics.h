// The counters of one service process, shown in the Prometheus text format.
#pragma once

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace Vurn::Service {

class ServiceMetrics {
 public:
  // Upper bounds of the latency buckets, in seconds.
  static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.002, 0.005, 0.01, 0.02,
                                                      0.05,   0.1,   0.25,  0.5,   1.0,  2.5};

  void CountDecision(const std::string& kind, const std::string& verdict);
  void CountStoredAnswer();
  void CountRefused(const std::string& status);
  void CountDatabaseError();
  void CountRequest(const std::string& route, int status);
  // Time to decide one report, in seconds.
  void ObserveDecisionSeconds(double seconds);

  std::string Text() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, unsigned long long> decisions_;
  std::map<std::string, unsigned long long> verdicts_;
  std::map<std::string, unsigned long long> refused_;
  std::map<std::pair<std::string, int>, unsigned long long> requests_;
  unsigned long long storedAnswers_ = 0;
  unsigned long long databaseErrors_ = 0;
  std::array<unsigned long long, kBuckets.size()> bucketCounts_{};
  unsigned long long latencyCount_ = 0;
  double latencySum_ = 0;
};

}  // namespace Vurn::Service
