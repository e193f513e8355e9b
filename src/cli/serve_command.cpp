#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <thread>

#include "cli/commands.h"
#include "service/recogniser_backend.h"
#include "service/report_service.h"

namespace Vurn::Cli {

int RunServe(const Args& args) {
  std::string error, listen = "127.0.0.1:8080", tokenFile, settingsPath;
  Service::BackendSettings backend;
  Service::ServiceOptions options;
  std::size_t connections = 0;
  bool allowRemote = false;
  OptionReader reader;
  reader.Value("--db", &backend.database, "sqlite:FILE or postgresql://...");
  reader.Value("--listen", &listen, "ADDRESS:PORT");
  reader.Value("--token-file", &tokenFile, "a file");
  reader.Value("--settings", &settingsPath, "a file");
  reader.Number("--threads", 1, ~0ull, &options.threads);
  reader.Number("--connections", 1, ~0ull, &connections);
  reader.Number("--max-body", 1, ~0ull, &options.limits.maxBodyBytes);
  reader.Number("--max-line", 1, ~0ull, &options.limits.maxLineBytes);
  reader.Number("--max-reports", 1, ~0ull, &options.limits.maxReports);
  reader.Flag("--allow-remote", &allowRemote);
  if (!reader.Read(args, nullptr, &error)) return UsageError("serve", error);
  if (backend.database.empty()) backend.database = "sqlite:vurn-stations.db";
  // SQLite takes one writer at a time: more connections would only wait on
  // its lock.
  if (connections == 0) connections = backend.database.rfind("sqlite:", 0) == 0 ? 1 : 8;
  if (tokenFile.empty()) return UsageError("serve", "--token-file is required: every route but /healthz asks for it");
  auto address = Service::ParseListenAddress(listen, &error);
  if (!address) return Fail("serve", error);
  if (!address->loopback && !allowRemote) {
    return Fail("serve", "refusing to listen beyond loopback on " + address->host +
                             " without --allow-remote (put TLS in front of it)");
  }
  options.listen = *address;
  auto settings = LoadServerSettings(settingsPath, &error);
  if (!settings) return Fail("serve", error);
  backend.settings = *settings;
  auto token = Service::AccessToken::FromFile(tokenFile, &error);
  if (!token) return Fail("serve", error);
  if (!Service::PrepareBackends(backend, &error)) return Fail("serve", error);

  // The signals are taken by one thread, which stops the server; every
  // other thread starts with them blocked.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  Service::BackendPool pool(connections, [&backend] { return Service::MakeRecogniserBackend(backend); });
  Service::ReportService service(options, *token, &pool);
  if (!service.Bind(&error)) return Fail("serve", error);
  std::printf("listening %s:%d\n", options.listen.host.c_str(), service.port());
  std::fflush(stdout);
  std::thread stopper([&service, stopSignals] {
    int signalNumber = 0;
    sigwait(&stopSignals, &signalNumber);
    service.Stop();
  });
  // The database connections are made while the service already listens:
  // a database that does not answer yet holds up no start (the requests
  // connect later), only the requests that wait for the backend being tried.
  std::thread connector([&pool] { pool.Connect(); });
  const bool served = service.Serve();
  connector.join();
  // Serve also returns when listening failed: wake the stopper to end it.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return served ? 0 : Fail("serve", "the server stopped on an error");
}

}  // namespace Vurn::Cli
