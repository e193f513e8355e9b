#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "cli/commands.h"
#include "server/built_in_settings.h"
#include "service/recogniser_backend.h"
#include "service/report_service.h"

namespace Vurn::Cli {
namespace {

bool TakeValue(Args& args, const std::string& name, std::string* value, std::string* error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != name) continue;
    if (i + 1 >= args.size()) {
      *error = name + " needs a value";
      return false;
    }
    *value = args[i + 1];
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
  }
  return true;
}

bool TakeFlag(Args& args, const std::string& name) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == name) {
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  }
  return false;
}

bool TakeCount(Args& args, const std::string& name, std::size_t lowest, std::size_t* value, std::string* error) {
  std::string text;
  if (!TakeValue(args, name, &text, error)) return false;
  if (text.empty()) return true;
  if (text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos || std::stoull(text) < lowest) {
    *error = name + " wants a whole number of at least " + std::to_string(lowest);
    return false;
  }
  *value = static_cast<std::size_t>(std::stoull(text));
  return true;
}

}  // namespace

int RunServe(const Args& given) {
  Args args = given;
  std::string error, listen = "127.0.0.1:8080", tokenFile, settingsPath;
  Service::BackendSettings backend;
  Service::ServiceOptions options;
  std::size_t connections = 0;
  if (!TakeValue(args, "--db", &backend.database, &error) || !TakeValue(args, "--listen", &listen, &error) ||
      !TakeValue(args, "--token-file", &tokenFile, &error) ||
      !TakeValue(args, "--settings", &settingsPath, &error) ||
      !TakeCount(args, "--threads", 1, &options.threads, &error) ||
      !TakeCount(args, "--connections", 1, &connections, &error) ||
      !TakeCount(args, "--max-body", 1, &options.limits.maxBodyBytes, &error) ||
      !TakeCount(args, "--max-line", 1, &options.limits.maxLineBytes, &error) ||
      !TakeCount(args, "--max-reports", 1, &options.limits.maxReports, &error)) {
    return Fail("serve", error);
  }
  const bool allowRemote = TakeFlag(args, "--allow-remote");
  if (!args.empty()) return Fail("serve", "unexpected argument '" + args.front() + "' (see vurn serve --help)");
  if (backend.database.empty()) backend.database = "sqlite:vurn-stations.db";
  // SQLite takes one writer at a time: more connections would only wait on
  // its lock.
  if (connections == 0) connections = backend.database.rfind("sqlite:", 0) == 0 ? 1 : 8;
  if (tokenFile.empty()) return Fail("serve", "--token-file is required: every route but /healthz asks for it");
  auto address = Service::ParseListenAddress(listen, &error);
  if (!address) return Fail("serve", error);
  if (!address->loopback && !allowRemote) {
    return Fail("serve", "refusing to listen beyond loopback on " + address->host +
                             " without --allow-remote (put TLS in front of it)");
  }
  options.listen = *address;
  if (settingsPath.empty()) {
    backend.settings = Server::BuiltInSettings();
  } else {
    std::ifstream in(settingsPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    auto parsed = in ? Server::ParseServerSettings(text.str(), &error) : std::nullopt;
    if (!in) error = "cannot read the settings file " + settingsPath;
    if (!parsed) return Fail("serve", error);
    backend.settings = *parsed;
  }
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
