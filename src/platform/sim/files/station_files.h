// The station's file system: files with contents and version resources, and
// folders. Paths are Windows paths, matched without regard to case.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Vurn::Platform::Sim {

struct VersionResource {
  // Language id and code page pairs, in resource order.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> translations;
  // "\\StringFileInfo\\040904b0\\ProductVersion" style sub-block -> value.
  std::map<std::string, std::string> strings;
  // When not empty: the version block exactly as GetFileVersionInfoA hands
  // it out, in place of one built from the fields above (for malformed
  // resources).
  std::vector<std::uint8_t> block;
};

// The opens of a file that are not closed yet, which CreateFileA checks a
// new open against as Windows does: how many hold each access, and how many
// do not share it.
struct FileOpens {
  int reading = 0;
  int writing = 0;
  int deleting = 0;
  int notSharingRead = 0;
  int notSharingWrite = 0;
  int notSharingDelete = 0;
};

struct FileEntry {
  bool directory = false;
  std::vector<std::uint8_t> contents;
  std::uint64_t lastWriteTime = 0;  // FILETIME value
  bool openable = true;
  bool hasVersion = false;
  VersionResource version;
  FileOpens opens;
};

struct FileState {
  std::map<std::string, FileEntry> entries;  // key: lower-case path

  // Defined with the files area's registrations, so that every station
  // links them.
  FileState();
};

}  // namespace Vurn::Platform::Sim
