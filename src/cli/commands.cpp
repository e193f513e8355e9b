#include "cli/commands.h"

#include <cstdio>

#include "platform/tools/product_library.h"

namespace Vurn::Cli {
namespace {

// Takes "--name VALUE" out of args; false with *error set when VALUE is missing.
bool TakeOption(Args& args, const std::string& name, std::string* value, std::string* error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != name) continue;
    if (i + 1 >= args.size()) {
      *error = name + " needs a value";
      return false;
    }
    *value = args[i + 1];
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    return true;
  }
  return true;
}

}  // namespace

int Fail(const std::string& command, const std::string& message) {
  std::fprintf(stderr, "vurn %s: %s\n", command.c_str(), message.c_str());
  return 1;
}

int RunOperation(const std::string& command, const Args& given) {
  Args args = given;
  std::string library, station, error;
  if (!TakeOption(args, "--library", &library, &error) || !TakeOption(args, "--station", &station, &error)) {
    return Fail(command, error);
  }
  const std::size_t expected = command == "identify" ? 0 : command == "request" ? 5 : 3;
  if (args.size() != expected) {
    return Fail(command, "takes " + std::to_string(expected) + " text argument(s), got " +
                             std::to_string(args.size()) + " (see vurn " + command + " --help)");
  }
  if (!station.empty() && !Vurn::Platform::UseStationProfile(station)) {
    return Fail(command, "--station works only in the host build");
  }
  Vurn::Platform::ProductLibrary lib;
  if (!lib.Open(library, &error)) return Fail(command, error);
  const char* result = nullptr;
  if (command == "identify") {
    result = lib.identify();
  } else if (command == "request") {
    result = lib.request(args[0].c_str(), args[1].c_str(), args[2].c_str(), args[3].c_str(), args[4].c_str());
  } else {
    result = lib.confirm(args[0].c_str(), args[1].c_str(), args[2].c_str());
  }
  if (result == nullptr || *result == '\0') return Fail(command, "the library returned an empty report");
  std::printf("%s\n", result);
  return 0;
}

}  // namespace Vurn::Cli
