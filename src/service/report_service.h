// The HTTP side of recognition: routes, the token check, the limits, the
// idempotency keys' part of a request, metrics and the analyst page. The
// decisions themselves come from the backends.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "service/access_token.h"
#include "service/backend_pool.h"
#include "service/listen_address.h"
#include "service/report_batch.h"
#include "service/service_metrics.h"

namespace Vurn::Service {

struct ServiceOptions {
  ListenAddress listen;
  BatchLimits limits;
  // Request threads: a kept-alive connection holds one while it is open,
  // so there are more of them than database connections.
  std::size_t threads = 64;
  int readTimeoutSeconds = 10;
};

class ReportService {
 public:
  ReportService(const ServiceOptions& options, AccessToken token, BackendPool* backends);
  ~ReportService();
  ReportService(const ReportService&) = delete;
  ReportService& operator=(const ReportService&) = delete;

  // Binds the address; false with *error when it cannot. The port is then
  // port() (the chosen one when 0 was asked).
  bool Bind(std::string* error);
  int port() const { return port_; }
  // Serves until Stop(); returns false when serving failed.
  bool Serve();
  void Stop();

  const ServiceMetrics& metrics() const { return metrics_; }

 private:
  struct Http;
  std::unique_ptr<Http> http_;
  ServiceOptions options_;
  AccessToken token_;
  BackendPool* backends_;
  ServiceMetrics metrics_;
  int port_ = 0;
};

// The analyst page: one HTML document with its script and style.
const std::string& AnalystPage();

}  // namespace Vurn::Service
