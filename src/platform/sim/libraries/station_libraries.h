// Which system libraries and functions the station's Windows offers.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace Sim {

struct LibraryState {
  // Lower-case library names ("psapi.dll") that fail to load.
  std::set<std::string> missingLibraries;
  // "library!function" (library lower-case) that GetProcAddress does not find.
  std::set<std::string> missingFunctions;
  // The names exactly as the code passed them to LoadLibraryA/LoadLibraryExA.
  std::vector<std::string> loadRequests;
  std::string systemFolder = "C:\\Windows\\system32";
};

}  // namespace Sim
