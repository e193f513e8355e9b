// The commands of vurn. Each returns the process exit status.
#pragma once

#include <string>
#include <vector>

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


}  // namespace Vurn::Cli
