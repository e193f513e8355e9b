/*
 * Registers the os section loader and keeps the files entry of the Windows folder in step with its
 * settings. SyncWindowsFolder is a registered filler and runs again once a profile's os section is
 * read. It remembers the key it last wrote, so a moved folder's old entry is erased.
 */
#include "platform/sim/os/station_os.h"

#include <algorithm>

#include "platform/sim/files/station_files.h"
#include "platform/sim/os/profile_os.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {
namespace {

// The key under which CreateFileA looks a path up in the station's files.
std::string FilesKey(const std::string& path) {
  // "C:/WINNT/" becomes "c:\winnt"; a three-character root such as "c:\" keeps its backslash.
  std::string key = Lower(path);
  std::replace(key.begin(), key.end(), '/', '\\');
  while (key.size() > 3 && key.back() == '\\') key.pop_back();
  return key;
}

const DefaultFillerRegistration windowsFolderFiller(SyncWindowsFolder);
const ProfileSectionRegistration osSection("os", LoadOsProfileSection);

}  // namespace

OsState::OsState() = default;

void SyncWindowsFolder(Station& station) {
  OsState& os = station.os;
  std::string key = os.windowsFolder.empty() ? std::string() : FilesKey(os.windowsFolder);
  if (!os.syncedWindowsFolderKey.empty() && os.syncedWindowsFolderKey != key) {
    station.files.entries.erase(os.syncedWindowsFolderKey);
  }
  os.syncedWindowsFolderKey = key;
  if (key.empty()) return;
  FileEntry& folder = station.files.entries[key];
  folder.directory = true;
  folder.contents.clear();
  folder.lastWriteTime = os.windowsFolderWriteTime;
  folder.openable = os.windowsFolderOpenable;
}

}  // namespace Vurn::Platform::Sim
