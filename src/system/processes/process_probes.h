// Which program hosts the library, and which started it: the host
// executable's path, the image paths of running processes and of their
// parents, and the process list. None of them fails visibly: a missing
// system library or function, a process that cannot be opened or a refused
// snapshot gives the empty text, the empty list or 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace QV::System {

// Full path of the host process's executable, letter case unchanged. Kept
// once read; a failed read (or a path cut short by its 512-byte buffer) is
// empty and asked again on the next call.
std::string GetHostModulePath();

// Forgets the kept host path (tests that change the host).
void ResetHostModulePath();

// Lower-case (ASCII) full path of the executable of process pid, in its
// "\??\"-less form; empty for pid 0 and for a process that cannot be opened.
// At most 259 characters.
std::string GetProcessImagePath(std::uint32_t pid);

// GetProcessImagePath of the parent of process pid; empty when pid is not
// running or its parent cannot be read.
std::string GetParentProcessImagePath(std::uint32_t pid);

struct ProcessRecord {
  std::uint32_t id = 0;
  // Lower case, NUL-terminated; empty when the process cannot be opened.
  char imagePath[512] = {};
};

// Appends one record per running process (at most 1024 are examined, the
// idle process 0 is left out), in the system's order, also for processes
// that cannot be opened. True when the list is not empty afterwards.
bool EnumerateProcesses(std::vector<ProcessRecord>& list);

// The id of the first listed process whose image path equals path, compared
// in lower case (ASCII); 0 when none does. The empty path matches nothing:
// processes that cannot be opened are listed with that path.
std::uint32_t FindProcessIdByImagePath(const std::string& path);

// Native paths of another process come as "\??\C:\...": when text holds
// "\??\", the result is text without its first four characters, else text.
// text is NUL-terminated; the result is copied into out (size bytes, at most
// size - 1 characters and a NUL), which may be text itself.
void StripNtPathPrefix(const char* text, char* out, std::size_t size);

}  // namespace QV::System
