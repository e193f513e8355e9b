// vurn: makes station reports through the library, opens them as a server
// does, and shows what this station reports.
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/usage.h"
#include "server/quoted_text.h"

int main(int argc, char** argv) {
  Vurn::Cli::Args args(argv + 1, argv + argc);
  if (args.empty()) {
    std::fputs(Vurn::Cli::Usage(""), stderr);
    return 2;
  }
  const std::string command = args.front();
  args.erase(args.begin());
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(Vurn::Cli::Usage(args.empty() ? "" : args.front()), stdout);
    return 0;
  }
  for (const std::string& a : args) {
    if (a == "--") break;  // what follows is input, not options
    if (a == "--help" || a == "-h") {
      std::fputs(Vurn::Cli::Usage(command), stdout);
      return 0;
    }
  }
  try {
    if (command == "identify" || command == "request" || command == "confirm") {
      return Vurn::Cli::RunOperation(command, args);
    }
    if (command == "probe") return Vurn::Cli::RunProbe(args);
    if (command == "state-file") return Vurn::Cli::RunStateFile(args);
    if (command == "open") return Vurn::Cli::RunOpen(args);
#ifdef VURN_HAS_RECOGNITION
    if (command == "recognise") return Vurn::Cli::RunRecognise(args);
    if (command == "stations") return Vurn::Cli::RunStations(args);
#endif
#ifndef _WIN32
    if (command == "serve") return Vurn::Cli::RunServe(args);
#endif
    if (command == "fleet") return Vurn::Cli::RunFleet(args);
  } catch (const std::exception& e) {
    return Vurn::Cli::Fail(command, e.what());
  } catch (...) {
    return Vurn::Cli::Fail(command, "unexpected failure");
  }
  // The command comes from outside: no control byte reaches a terminal or a log.
  std::fprintf(stderr, "vurn: unknown command '%s'\n",
               Vurn::Server::QuotedText(std::string_view(command).substr(0, 40)).c_str());
  std::fputs(Vurn::Cli::Usage(""), stderr);
  return 2;
}
