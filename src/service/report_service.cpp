/*
 * Answers the HTTP routes of the service: the constructor registers the handlers on the httplib
 * server, Bind then takes the address, and Serve blocks until Stop. A request first meets the
 * token check, then its route, and an error left without a body gets a JSON one. Routes that need
 * the database lease a backend from the shared pool for one block. A posted body goes through
 * SplitReports, then report by report through Decide, and comes back as one line each. Handlers
 * run at once on many threads, sharing the options, the token, the pool and the metrics.
 */
#include "service/report_service.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <stdexcept>

namespace Vurn::Service {
namespace {

using Clock = std::chrono::steady_clock;

std::string ErrorJson(const std::string& status, const std::string& message) {
  // The messages are this file's own texts: nothing from the request.
  return "{\"status\":\"" + status + "\",\"error\":\"" + message + "\"}";
}

// gmtime_r fills a tm of this call, so the stamp can be made before the lock, which keeps the
// lines of different threads from mixing.
void Log(const std::string& line) {
  static std::mutex mutex;
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
  std::lock_guard<std::mutex> lock(mutex);
  std::fprintf(stderr, "%s %s\n", stamp, line.c_str());
}

constexpr const char* kNdjson = "application/x-ndjson";
constexpr const char* kJson = "application/json";

}  // namespace

struct ReportService::Http {
  httplib::Server server;
};

// The handlers capture this and use backends as a plain pointer, so the pool must outlive the
// service and the service must stay at its address.
ReportService::ReportService(const ServiceOptions& options, AccessToken token, BackendPool* backends)
    : http_(std::make_unique<Http>()), options_(options), token_(std::move(token)), backends_(backends) {
  httplib::Server& s = http_->server;
  const std::size_t threads = options_.threads;
  // The server owns and deletes the pool it gets from this function.
  s.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  // The body limit is checked by the library before a body is read; one
  // byte more than ours lets SplitReports give the same 413 for both.
  s.set_payload_max_length(options_.limits.maxBodyBytes + 1);
  s.set_read_timeout(options_.readTimeoutSeconds, 0);
  s.set_write_timeout(options_.readTimeoutSeconds, 0);
  s.set_keep_alive_max_count(1000);
  // An answer goes out in two writes (head and body): without this the
  // second waits for the client's delayed acknowledgement.
  s.set_tcp_nodelay(true);

  // Every route but the health check and the page's own document asks for
  // the token; the page holds no data and asks for the token itself.
  s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    // Unhandled lets routing go on. On "/" only GET is exempt; another method there needs the
    // token, and so does an unknown path, which answers 401 before it could answer 404.
    if (req.path == "/healthz" || (req.path == "/" && req.method == "GET")) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    if (!token_.Admits(req.get_header_value("Authorization"))) {
      res.status = 401;
      res.set_header("WWW-Authenticate", "Bearer");
      // The body of a refused request is never read, so the connection
      // cannot carry another request after it: the client is told to close
      // it (the server drops it at its read timeout).
      res.set_header("Connection", "close");
      res.set_content(ErrorJson("unauthorized", "a valid bearer token is required"), kJson);
      // A fixed label instead of the path: refused requests to any number of paths add to a single
      // series.
      metrics_.CountRequest("unauthorized", 401);
      Log("401 " + req.method + " (token refused)");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  // httplib calls this for an error status, also one set by a route or the token check; their
  // bodies are kept. A path without a route arrives here as 404 with no body and gets "not_found".
  s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    const std::string status = res.status == 413   ? "too_large"
                               : res.status == 404 ? "not_found"
                               : res.status == 400 ? "bad_request"
                                                   : "error";
    const std::string message = res.status == 413   ? "the request body is over the limit"
                                : res.status == 404 ? "no such route"
                                                    : "the request was refused";
    res.set_content(ErrorJson(status, message), kJson);
  });

  s.set_exception_handler([this](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
    // The database failed under a read route: a clear answer, and the next
    // request starts from a reconnecting backend.
    metrics_.CountDatabaseError();
    res.status = 503;
    res.set_content(ErrorJson("database_error", "the database did not answer"), kJson);
    Log("503 " + req.method + " (database error)");
  });

  s.Get("/healthz", [this](const httplib::Request&, httplib::Response& res) {
    bool healthy = false;
    {
      // The block ends the lease before the answer is built; the station and search routes do the
      // same.
      BackendPool::Lease backend = backends_->Acquire();
      healthy = backend->Healthy();
    }
    res.status = healthy ? 200 : 503;
    res.set_content(healthy ? "{\"status\":\"ok\"}" : ErrorJson("database_error", "the database did not answer"),
                    kJson);
    metrics_.CountRequest("/healthz", res.status);
  });

  s.Get("/metrics", [this](const httplib::Request&, httplib::Response& res) {
    // The text is made before this request is counted, so a scrape first appears in the next one.
    res.set_content(metrics_.Text(), "text/plain; version=0.0.4");
    metrics_.CountRequest("/metrics", 200);
  });

  s.Get("/", [this](const httplib::Request&, httplib::Response& res) {
    // 'unsafe-inline' is needed because the page carries its own script and style; connect-src
    // 'self' lets that script call this service and no other origin.
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                   "connect-src 'self'; img-src 'self' data:");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(AnalystPage(), "text/html; charset=utf-8");
    metrics_.CountRequest("/", 200);
  });

  // The pattern must match the whole path: an id of 129 characters, or with a character outside
  // the set, finds no route, and the error handler answers 404.
  s.Get(R"(/v1/stations/([A-Za-z0-9_.:-]{1,128}))", [this](const httplib::Request& req, httplib::Response& res) {
    std::optional<std::string> station;
    {
      BackendPool::Lease backend = backends_->Acquire();
      station = backend->StationJson(req.matches[1].str());
    }
    if (station) {
      res.set_content(*station, kJson);
    } else {
      res.status = 404;
      res.set_content(ErrorJson("not_found", "no station has this id"), kJson);
    }
    // The label is the template, not the id; otherwise each id asked for would add a series.
    metrics_.CountRequest("/v1/stations/{id}", res.status);
  });

  s.Get("/v1/stations", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string identifier = req.get_param_value("identifier");
    if (identifier.empty() || identifier.size() > 256) {
      res.status = 400;
      res.set_content(ErrorJson("bad_request", "identifier= wants 1 to 256 characters"), kJson);
      metrics_.CountRequest("/v1/stations", 400);
      return;
    }
    std::string found;
    {
      BackendPool::Lease backend = backends_->Acquire();
      found = backend->SearchJson(identifier);
    }
    res.set_content(found, kJson);
    metrics_.CountRequest("/v1/stations", 200);
  });

  s.Post("/v1/reports", [this](const httplib::Request& req, httplib::Response& res) {
    const BatchLimits& limits = options_.limits;
    const std::string key = req.get_header_value("Idempotency-Key");
    // Without the header the request goes on with an empty key; a header that is present must hold
    // a valid one.
    if (req.has_header("Idempotency-Key") && !IsValidIdempotencyKey(key, limits)) {
      res.status = 400;
      res.set_content(ErrorJson("bad_request", "the Idempotency-Key wants 1 to " +
                                                   std::to_string(limits.maxKeyBytes) + " printable characters"),
                      kJson);
      metrics_.CountRequest("/v1/reports", 400);
      return;
    }
    // The reports are views into req.body, which outlives the whole handler.
    const ReportBatch batch = SplitReports(req.body, limits);
    switch (batch.status) {
      case BatchStatus::kOk:
        break;
      case BatchStatus::kEmpty:
        res.status = 400;
        res.set_content(ErrorJson("bad_request", "the body holds no report"), kJson);
        break;
      case BatchStatus::kBodyTooLarge:
        res.status = 413;
        res.set_content(ErrorJson("too_large", "the request body is over " +
                                                   std::to_string(limits.maxBodyBytes) + " bytes"),
                        kJson);
        break;
      case BatchStatus::kLineTooLarge:
        res.status = 413;
        res.set_content(ErrorJson("too_large", "report " + std::to_string(batch.badLine) + " is over " +
                                                   std::to_string(limits.maxLineBytes) + " bytes"),
                        kJson);
        break;
      case BatchStatus::kTooManyReports:
        res.status = 413;
        res.set_content(ErrorJson("too_large", "a request holds at most " + std::to_string(limits.maxReports) +
                                                   " reports"),
                        kJson);
        break;
    }
    // A batch over a limit is refused whole before a backend is leased, so none of its reports is
    // recorded: with the default limit of 1000, report 1001 turns away the 1000 before it.
    if (batch.status != BatchStatus::kOk) {
      metrics_.CountRequest("/v1/reports", res.status);
      Log(std::to_string(res.status) + " POST /v1/reports body=" + ShortDigest(req.body));
      return;
    }

    // Each report is its own transaction. After a database error the rest
    // are not tried: the caller retries the request under its key, and the
    // reports already recorded answer from their stored decisions.
    std::string out;
    // The first refusal sets 409 or 422 and later ones leave it; a database error overrides both
    // with 503. A conflict followed by another refusal gives 409, or 503 if a third report then
    // meets a database error.
    int status = 200;
    std::size_t decided = 0, stored = 0, refused = 0, failed = 0;
    {
      BackendPool::Lease backend = backends_->Acquire();
      for (std::size_t i = 0; i < batch.reports.size(); ++i) {
        // The skipped reports still get a line, so line n answers report n. When the second of
        // three fails, the third is answered with not_attempted and enters none of the counts: the
        // log says reports=3 decided=1 failed=1 if the first was decided.
        if (failed > 0) {
          out += ErrorJson("not_attempted", "an earlier report of this request met a database error");
          out += '\n';
          continue;
        }
        const auto start = Clock::now();
        // The key depends on the position in the batch and on its size, so a retry meets its
        // stored decisions only with the same reports in the same order: under key k the second of
        // three is k#2.
        const Decision d = backend->Decide(batch.reports[i], ReportKey(key, i, batch.reports.size()));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        switch (d.outcome) {
          case DecideOutcome::kDecided:
            ++decided;
            metrics_.CountDecision(d.kind, d.verdict);
            metrics_.ObserveDecisionSeconds(seconds);
            break;
          case DecideOutcome::kStoredAnswer:
            ++stored;
            metrics_.CountStoredAnswer();
            break;
          case DecideOutcome::kKeyConflict:
            ++refused;
            metrics_.CountRefused("key_conflict");
            if (status == 200) status = 409;
            break;
          case DecideOutcome::kRefused:
            ++refused;
            metrics_.CountRefused(d.kind.empty() ? "refused" : d.kind);
            if (status == 200) status = 422;
            break;
          case DecideOutcome::kDatabaseError:
            ++failed;
            metrics_.CountDatabaseError();
            status = 503;
            break;
        }
        out += d.json;
        out += '\n';
      }
    }
    res.status = status;
    if (status == 503) res.set_header("Retry-After", "1");
    res.set_content(out, kNdjson);
    metrics_.CountRequest("/v1/reports", status);
    // Body and key are logged through ShortDigest, not as sent.
    std::string line = std::to_string(status) + " POST /v1/reports reports=" + std::to_string(batch.reports.size()) +
                       " decided=" + std::to_string(decided) + " stored=" + std::to_string(stored) +
                       " refused=" + std::to_string(refused) + " failed=" + std::to_string(failed) +
                       " body=" + ShortDigest(req.body);
    if (!key.empty()) line += " key=" + ShortDigest(key);
    Log(line);
  });
}

// Defined where Http is complete, as the unique_ptr must be able to delete it.
ReportService::~ReportService() = default;

// Must succeed before Serve. Port 0 lets the system choose, and port_ takes the number it
// returned; a fixed port is stored only once the bind has succeeded.
bool ReportService::Bind(std::string* error) {
  httplib::Server& s = http_->server;
  if (options_.listen.port == 0) {
    port_ = s.bind_to_any_port(options_.listen.host.c_str());
    if (port_ <= 0) {
      *error = "cannot listen on " + options_.listen.host;
      return false;
    }
  } else {
    if (!s.bind_to_port(options_.listen.host.c_str(), options_.listen.port)) {
      *error = "cannot listen on " + options_.listen.host + ":" + std::to_string(options_.listen.port);
      return false;
    }
    port_ = options_.listen.port;
  }
  return true;
}

// Blocks the calling thread, so Stop has to come from another one.
bool ReportService::Serve() { return http_->server.listen_after_bind(); }

void ReportService::Stop() { http_->server.stop(); }

}  // namespace Vurn::Service
