/*
 * Gathers what the command functions share (error exits, number parsing, file reading, settings
 * loading and the option reader) and the command that gets one report from the product library. A
 * command registers its options on an OptionReader, and Read then runs each matching option's
 * callback, which writes through a pointer into the command's own variables. RunOperation follows
 * that path, then checks the count of texts, opens the library, calls one function and prints the
 * result. Usage mistakes end with status 2, other failures with 1.
 */
#include "cli/commands.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/tools/product_library.h"
#include "server/built_in_settings.h"
#include "server/quoted_text.h"

namespace Vurn::Cli {
namespace {

// An argument from outside in a message: quoted, and no longer than a line.
std::string Shown(const std::string& argument) {
  // The cut comes before the quoting, so 40 counts the argument's own bytes.
  return "'" + Server::QuotedText(std::string_view(argument).substr(0, 40)) + "'";
}

}  // namespace

int Fail(const std::string& command, const std::string& message) {
  std::fprintf(stderr, "vurn %s: %s\n", command.c_str(), message.c_str());
  return 1;
}

int UsageError(const std::string& command, const std::string& message) {
  std::fprintf(stderr, "vurn %s: %s (see vurn %s --help)\n", command.c_str(), message.c_str(), command.c_str());
  return 2;
}

// *value is written only on success. Leading zeros pass ("007" gives 7), while a sign, a blank or
// a twentieth digit is refused even if high would allow the number.
bool ParseWholeNumber(std::string_view text, unsigned long long low, unsigned long long high,
                      unsigned long long* value) {
  // 19 digits stay below 2^64: no sum below can wrap.
  if (text.empty() || text.size() > 19) return false;
  unsigned long long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    // "42" goes 0 -> 4 -> 4 * 10 + 2 = 42.
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  if (n < low || n > high) return false;
  *value = n;
  return true;
}

bool ReadWholeFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  // For an empty file this insertion sets failbit on s, not on in, so the result is still true
  // with an empty text.
  s << in.rdbuf();
  *text = s.str();
  return !in.bad();
}

std::optional<Server::ServerSettings> LoadServerSettings(const std::string& path, std::string* error) {
  // An empty path never touches the disk and cannot fail here.
  if (path.empty()) return Server::BuiltInSettings();
  std::string text;
  const std::string shown = Server::QuotedText(path);
  if (!ReadWholeFile(path, &text)) {
    *error = "cannot read settings file " + shown;
    return std::nullopt;
  }
  std::string why;
  auto parsed = Server::ParseServerSettings(text, &why);
  if (!parsed) *error = shown + ": " + why;
  return parsed;
}

void OptionReader::Add(const std::string& name, Kind kind, const std::string& what, Take take) {
  options_.push_back(Option{name, kind, what, std::move(take)});
}

// The callback keeps the bare pointer, so the target must outlive every Read. An empty argument is
// accepted as a value.
void OptionReader::Value(const std::string& name, std::string* value, const std::string& what) {
  Add(name, Kind::kValue, what, [value](const std::string& text, std::string*) {
    *value = text;
    return true;
  });
}

// Read only ever turns the flag on; the caller sets its starting value.
void OptionReader::Flag(const std::string& name, bool* set) {
  Add(name, Kind::kFlag, "", [set](const std::string&, std::string*) {
    *set = true;
    return true;
  });
}

void OptionReader::List(const std::string& name, std::vector<std::string>* values) {
  Add(name, Kind::kList, "a value", [values](const std::string& text, std::string*) {
    values->push_back(text);
    return true;
  });
}

std::string OptionReader::NumberWanted(const std::string& name, unsigned long long low, unsigned long long high) {
  // A high of all ones stands for "no upper bound", so the message leaves it out.
  if (high == ~0ull) return name + " needs a whole number of at least " + std::to_string(low);
  return name + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high);
}

// Callbacks run as their options are met, so after a failure the targets and operands may already
// hold what came earlier.
bool OptionReader::Read(const Args& args, Args* operands, std::string* error) const {
  std::vector<bool> given(options_.size(), false);
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const Option* option = nullptr;
    if (!optionsEnded) {
      for (const Option& o : options_) {
        if (o.name == a) option = &o;
      }
    }
    if (option == nullptr) {
      if (!optionsEnded && a == "--") {
        optionsEnded = true;
        continue;
      }
      const bool looksLikeOption = !optionsEnded && !dashedOperands_ && a.size() > 1 && a[0] == '-';
      // A lone "-" has size 1 and so falls through to the operands.
      if (looksLikeOption) {
        *error = "unknown option " + Shown(a) + (operands ? " (an argument that starts with '-' goes after --)" : "");
        return false;
      }
      if (operands == nullptr) {
        *error = "unexpected argument " + Shown(a);
        return false;
      }
      operands->push_back(a);
      continue;
    }
    // options_ is contiguous, so the pointer's distance from its start is also the index into
    // given.
    const std::size_t index = static_cast<std::size_t>(option - options_.data());
    if (given[index] && option->kind != Kind::kList) {
      *error = a + " is given more than once";
      return false;
    }
    given[index] = true;
    std::string value;
    if (option->kind != Kind::kFlag) {
      if (i + 1 >= args.size()) {
        *error = a + " needs " + option->what;
        return false;
      }
      // Advancing i consumes the value, so even "--" or an option's name is taken as text here.
      value = args[++i];
    }
    if (!option->take(value, error)) return false;
  }
  return true;
}

int RunOperation(const std::string& command, const Args& args) {
  std::string library, station, error;
  Args texts;
  OptionReader options;
  options.Value("--library", &library, "a path");
  options.Value("--station", &station, "a profile");
  // A request's texts are any text, one that starts with '-' too.
  options.OperandsMayStartWithDash();
  if (!options.Read(args, &texts, &error)) return UsageError(command, error);
  // Any command other than identify and request counts as a confirmation with three texts. The
  // check below makes the fixed indexes into texts valid.
  const std::size_t expected = command == "identify" ? 0 : command == "request" ? 5 : 3;
  if (texts.size() != expected) {
    return UsageError(command, "takes " + std::to_string(expected) + " text argument(s), got " +
                                   std::to_string(texts.size()));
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
    result = lib.request(texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), texts[3].c_str(), texts[4].c_str());
  } else {
    result = lib.confirm(texts[0].c_str(), texts[1].c_str(), texts[2].c_str());
  }
  // The text lies in the library's own buffer, valid only until it is unloaded or the same
  // function is called again on this thread, so it is printed while lib is in scope.
  if (result == nullptr || *result == '\0') return Fail(command, "the library returned an empty report");
  std::printf("%s\n", result);
  return 0;
}

}  // namespace Vurn::Cli
