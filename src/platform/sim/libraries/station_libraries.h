// Which system libraries and functions the station's Windows offers.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace Vurn::Platform::Sim {

struct LibraryState {
  // Lower-case library names ("psapi.dll") that fail to load.
  std::set<std::string> missingLibraries;
  // "library!function" (library lower-case) that GetProcAddress does not find.
  std::set<std::string> missingFunctions;
  // The names exactly as the code passed them to LoadLibraryA/LoadLibraryExA.
  std::vector<std::string> loadRequests;
  std::string systemFolder = "C:\\Windows\\system32";
  // A 32-bit process on 64-bit Windows: the system folder holds 64-bit
  // libraries, which it cannot load, and the 32-bit ones are in wow64Folder.
  // While file-system redirection is on, Windows redirects the system folder
  // there for the process; redirectionOff is a host that turned it off on
  // the calling thread.
  bool wow64 = false;
  std::string wow64Folder = "C:\\Windows\\SysWOW64";
  bool redirectionOff = false;
  // The host is a 64-bit process (the 64-bit library): 64-bit Windows, and
  // no WoW64 process whatever wow64 says.
  bool sixtyFourBitHost = false;
};

}  // namespace Vurn::Platform::Sim
