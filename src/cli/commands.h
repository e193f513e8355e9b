// The commands of vurn. Each returns the process exit status.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vurn_report_opener.h"

namespace Vurn::Cli {

using Args = std::vector<std::string>;

int RunOperation(const std::string& command, const Args& args);  // identify, request, confirm
int RunOpen(const Args& args);
int RunProbe(const Args& args);
int RunStateFile(const Args& args);
int RunServe(const Args& args);  // host build only
int RunFleet(const Args& args);
// The recogniser (host build only).
int RunRecognise(const Args& args);
int RunStations(const Args& args);

// Prints "vurn <command>: <message>" on stderr and returns 1.
int Fail(const std::string& command, const std::string& message);

// Prints "vurn <command>: <message> (see vurn <command> --help)" on stderr
// and returns 2, the status of a usage error.
int UsageError(const std::string& command, const std::string& message);

// A whole number of decimal digits only, from low to high.
bool ParseWholeNumber(std::string_view text, unsigned long long low, unsigned long long high,
                      unsigned long long* value);

// The whole of a file, read as bytes; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* text);

// The server settings of a settings file, or those this program was built
// with when path is empty; nothing with *error set when the file cannot be
// read or does not parse.
std::optional<Server::ServerSettings> LoadServerSettings(const std::string& path, std::string* error);

// Reads a command's arguments in one pass from the left. Each option is
// named with where its value goes; a value is the next argument, whatever
// it starts with. What is no option is an operand, kept in order. "--" ends
// the options: every argument after it is an operand, whatever it starts
// with; "-" alone is an operand (standard input).
//
// An option given twice is refused: a script that repeats one has a fault
// that neither the first nor the last value would mend. Only a List option
// may be given again.
class OptionReader {
 public:
  // "--name VALUE"; what names what the value is in the error when it is
  // missing ("--settings needs a file").
  void Value(const std::string& name, std::string* value, const std::string& what = "a value");
  // "--name", which takes no value.
  void Flag(const std::string& name, bool* set);
  // "--name VALUE", as often as wanted; every value kept, in order.
  void List(const std::string& name, std::vector<std::string>* values);
  // "--name N", a whole number from low to high.
  template <typename Whole>
  void Number(const std::string& name, unsigned long long low, unsigned long long high, Whole* value) {
    Add(name, Kind::kValue, "a number", [name, low, high, value](const std::string& text, std::string* error) {
      unsigned long long n = 0;
      if (!ParseWholeNumber(text, low, high, &n)) {
        *error = NumberWanted(name, low, high);
        return false;
      }
      *value = static_cast<Whole>(n);
      return true;
    });
  }
  // Operands may start with '-' (texts of any kind): only the names of
  // options are options then.
  void OperandsMayStartWithDash() { dashedOperands_ = true; }

  // Reads args into the places named; with operands null, the command takes
  // none. False with *error set on an unknown option, a missing or bad
  // value, an option given twice or an operand the command does not take.
  bool Read(const Args& args, Args* operands, std::string* error) const;

 private:
  enum class Kind { kValue, kFlag, kList };
  using Take = std::function<bool(const std::string& value, std::string* error)>;
  struct Option {
    std::string name;
    Kind kind;
    std::string what;
    Take take;
  };
  static std::string NumberWanted(const std::string& name, unsigned long long low, unsigned long long high);
  void Add(const std::string& name, Kind kind, const std::string& what, Take take);

  std::vector<Option> options_;
  bool dashedOperands_ = false;
};

}  // namespace Vurn::Cli
