// vurn state-file write NUMBER [--sub NAME]: writes the station number, sealed
// under this station's key, where the library looks for it.
#include <cctype>
#include <cstdio>

#include "cli/commands.h"
#include "options/station_key.h"
#include "persist/state_file.h"

namespace Vurn::Cli {

int RunStateFile(const Args& given) {
  std::string sub, error;
  Args args;
  OptionReader reader;
  reader.Value("--sub", &sub, "a name");
  if (!reader.Read(given, &args, &error)) return UsageError("state-file", error);
  if (args.size() != 2 || args[0] != "write") {
    return UsageError("state-file", "takes write NUMBER [--sub NAME]");
  }
  std::string number = args[1];
  bool hex = number.size() == 8;
  for (char& c : number) {
    hex = hex && std::isxdigit(static_cast<unsigned char>(c));
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (!hex) return Fail("state-file", "the station number must be 8 hexadecimal digits");
  if (!Persist::WriteStateFile(sub, number, Vurn::Options::CurrentStationKey(), &error)) {
    return Fail("state-file", error);
  }
  std::printf("%s\n", Persist::GetStateFilePath(sub).c_str());
  return 0;
}

}  // namespace Vurn::Cli
