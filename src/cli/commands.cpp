#include "cli/commands.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "platform/tools/product_library.h"
#include "server/report_opener.h"
#include "server/settings_file.h"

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

bool ReadFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  *text = s.str();
  return true;
}

std::string TrimLine(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  std::size_t b = 0;
  while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
  return s.substr(b);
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
  if (!station.empty() && !QV::Platform::UseStationProfile(station)) {
    return Fail(command, "--station works only in the host build");
  }
  QV::Platform::ProductLibrary lib;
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

int RunOpen(const Args& given) {
  Args args = given;
  std::string settingsPath, error;
  if (!TakeOption(args, "--settings", &settingsPath, &error)) return Fail("open", error);
  if (args.size() > 1) return Fail("open", "takes one report (or '-' for standard input)");

  Server::SettingsValues settings = Server::BuiltInSettings();
  if (!settingsPath.empty()) {
    std::string text;
    if (!ReadFile(settingsPath, &text)) return Fail("open", "cannot read settings file " + settingsPath);
    std::optional<Server::SettingsValues> parsed = Server::ParseSettingsText(text, &error);
    if (!parsed) return Fail("open", settingsPath + ": " + error);
    settings = *parsed;
  }

  std::string report;
  if (args.empty() || args[0] == "-") {
    report.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    report = args[0];
  }
  report = TrimLine(report);
  std::optional<Server::OpenedReport> opened = Server::OpenReport(report, settings, &error);
  if (!opened) return Fail("open", error);
  std::printf("%s\n", Server::ReportToJson(*opened).c_str());
  return 0;
}

}  // namespace Vurn::Cli
