/*
 * Reads and writes a small file holding one sealed number under the common application data
 * folder. GetStationNumber tries the option mode's file, then the one in the library's own folder,
 * and keeps the first non-empty result for the process. WriteStateFile builds the same path and
 * creates its folders, but leaves the kept number alone: one already read is handed out until
 * ResetStationNumberCache runs.
 */
#include "persist/state_file.h"

#include <cstring>
#include <mutex>

#include "codec/seal_key.h"
#include "codec/sealed_text.h"
#include "options/registry_access.h"
#include "platform/handles.h"
#include "platform/process_caches.h"
#include "platform/win32.h"
#include "settings/built_in_seal.h"

namespace Vurn::Persist {
namespace {

const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kFileName[] = "zlpmid3.zlp";
// The library's own folder, and the folder that holds one per option mode.
const char kOwnFolder[] = "vurn";
const char kModesFolder[] = "ZlpPlugin";
// The longest sealed text a file may hold, in bytes. Reader and writer share this limit and must
// change together.
constexpr DWORD kReadSize = 52;

std::mutex& CacheMutex() {
  static std::mutex m;
  return m;
}
std::string& Cache() {
  static std::string cache;
  return cache;
}

// "C:\Data" and "vurn" give "C:\Data\vurn"; a folder that already ends in a separator gets no
// second one.
std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '\\' || folder.back() == '/') return folder + name;
  return folder + "\\" + name;
}

// A optionMode-folder name is one path element: nothing that climbs out of the
// data folder or names another drive.
bool IsSafeElement(const std::string& name) {
  if (name == "." || name == "..") return false;
  return name.find_first_of("\\/:") == std::string::npos;
}

// Makes one level only, so a parent folder has to be ensured before its child. A folder that
// already exists counts as success.
bool EnsureFolder(const std::string& path) {
  if (::CreateDirectoryA(path.c_str(), nullptr)) return true;
  return ::GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace

std::string CommonAppDataFolder(Request::Call* call) {
  return Vurn::Options::ReadRegistryString(HKEY_LOCAL_MACHINE, kShellFolders, "Common AppData", call);
}

namespace {

// The folder of the state file of optionMode under the common folder.
std::string StateFileFolder(const std::string& common, const std::string& optionMode) {
  if (optionMode.empty()) return Join(common, kOwnFolder);
  return Join(Join(common, kModesFolder), optionMode);
}

}  // namespace

std::string GetStateFilePath(const std::string& optionMode, Request::Call* call) {
  return Join(StateFileFolder(CommonAppDataFolder(call), optionMode), kFileName);
}

std::string ReadStateFile(const std::string& path, const std::string& stationKey, Codec::SealKeys& keys) {
  try {
    // Zero-filled so that a file that does not open and an empty one look the same below: the
    // first byte is NUL.
    char buffer[kReadSize] = {};
    {
      // The file is another program's, which may hold it open for writing or
      // to replace it while this one reads: share all of that.
      Vurn::Platform::FileHandle file(::CreateFileA(path.c_str(), GENERIC_READ,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (file) {
        DWORD read = 0;
        ::ReadFile(file.Get(), buffer, kReadSize, &read, nullptr);
      }
    }
    if (buffer[0] == '\0') return std::string();
    // The bound matters when the file fills the buffer, as no NUL then ends the text.
    std::size_t n = 0;
    while (n < kReadSize && buffer[n] != '\0') ++n;
    return keys.Open(std::string(buffer, n), stationKey);
  } catch (...) {
    return std::string();
  }
}

std::string GetStationNumber(const std::string& optionMode, const std::string& stationKey, Codec::SealKeys& keys,
                             Request::Call* call) {
  // Held across the file reads too, so threads asking at the same time wait for the first result
  // instead of reading the files again.
  std::lock_guard<std::mutex> lock(CacheMutex());
  std::string& cache = Cache();
  // The kept number is not tied to optionMode or stationKey: once filled, it answers every call
  // until the reset. An empty result is not kept in this sense, and the next call tries the files
  // again.
  if (!cache.empty()) return cache;
  cache = ReadStateFile(GetStateFilePath(optionMode, call), stationKey, keys);
  if (cache.empty()) cache = ReadStateFile(GetStateFilePath("", call), stationKey, keys);
  return cache;
}

bool WriteStateFile(const std::string& optionMode, const std::string& number, const std::string& stationKey,
                    std::string* error) {
  // Gives the failure paths a place to write, so none of them has to test for null.
  std::string scratch;
  if (error == nullptr) error = &scratch;
  if (!optionMode.empty() && !IsSafeElement(optionMode)) {
    *error = "the optionMode-folder must be one plain name";
    return false;
  }
  const std::string common = CommonAppDataFolder();
  // Join would turn an empty folder into a relative path, and the file would land under the
  // current directory.
  if (common.empty()) {
    *error = "the machine has no \"Common AppData\" folder";
    return false;
  }
  const std::string folder = StateFileFolder(common, optionMode);
  if (!optionMode.empty() && !EnsureFolder(Join(common, kModesFolder))) {
    *error = "cannot create the folder under " + common;
    return false;
  }
  if (!EnsureFolder(folder)) {
    *error = "cannot create the folder " + folder;
    return false;
  }
  const std::string path = Join(folder, kFileName);
  const std::string sealed = Settings::SealText(number, stationKey);
  // A sealed text of 52 bytes still passes and one of 53 is refused, because ReadStateFile would
  // cut it short.
  if (sealed.empty() || sealed.size() > kReadSize) {
    *error = "the number is too long for a state file";
    return false;
  }
  // Opened only after every check, since CREATE_ALWAYS empties an existing file: a refused number
  // leaves the old one intact. Share mode 0 keeps others from opening it during the write.
  Vurn::Platform::FileHandle file(
      ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    *error = "cannot write " + path;
    return false;
  }
  DWORD written = 0;
  if (!::WriteFile(file.Get(), sealed.data(), static_cast<DWORD>(sealed.size()), &written, nullptr) ||
      written != sealed.size()) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

void ResetStationNumberCache() {
  std::lock_guard<std::mutex> lock(CacheMutex());
  Cache().clear();
}

namespace {
const Vurn::Platform::ProcessCacheRegistration kResetRegistration(&ResetStationNumberCache);
}  // namespace

}  // namespace Vurn::Persist
