// The files model of the simulated API: CreateFileA over the station's files
// and devices, and the calls on its handles.
#include "platform/sim/files/sim_files.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/clock.h"
#include "platform/sim/files/station_files.h"
#include "platform/sim/processes/api_process.h"

namespace Vurn::Platform::Sim {
namespace {

// Now as a FILETIME value: the time of a file or folder made now.
std::uint64_t FileTimeNow() {
  // FILETIME counts 100 ns steps from 1601, so the seconds since 1970 are shifted by the gap
  // between the two epochs and multiplied by 10000000. Second 0 of 1970 becomes
  // 116444736000000000.
  constexpr std::uint64_t kSecondsFrom1601To1970 = 11644473600ull;
  return (static_cast<std::uint64_t>(Vurn::Platform::Now()) + kSecondsFrom1601To1970) * 10000000ull;
}

// The device behind a handle to a file or folder entry. It holds a plain pointer into the
// station's entries map, whose elements keep their address when others are added, so the entry
// must outlive the device. Open takes this handle's place among the entry's opens and the
// destructor gives it back.
class SimFileDevice : public SimDevice {
 public:
  explicit SimFileDevice(FileEntry* entry) : entry_(entry) {}
  ~SimFileDevice() override { Count(-1); }
  // Returns 0 or the Win32 error that CreateFileA passes on. The entry's counts change only after
  // the last check, so a refused open leaves no trace in them.
  DWORD Open(DWORD access, DWORD share, DWORD flags) override {
    if (!entry_->openable) return ERROR_ACCESS_DENIED;
    // A folder opens only with backup semantics, as on Windows.
    if (entry_->directory && (flags & FILE_FLAG_BACKUP_SEMANTICS) == 0) return ERROR_ACCESS_DENIED;
    // An open without data access (attributes, times) neither checks the
    // sharing of the others nor counts against a later open.
    if ((access & (GENERIC_READ | GENERIC_WRITE | DELETE)) == 0) return 0;
    const FileOpens& o = entry_->opens;
    // Sharing is tested both ways: the first three tests hold the wanted access against what
    // earlier opens share, the last three hold earlier accesses against what this open shares.
    // After a GENERIC_READ open with only FILE_SHARE_READ, notSharingWrite is 1, so a
    // GENERIC_WRITE open is refused however much it shares itself.
    const bool refused = ((access & GENERIC_READ) != 0 && o.notSharingRead > 0) ||
                         ((access & GENERIC_WRITE) != 0 && o.notSharingWrite > 0) ||
                         ((access & DELETE) != 0 && o.notSharingDelete > 0) ||
                         (o.reading > 0 && (share & FILE_SHARE_READ) == 0) ||
                         (o.writing > 0 && (share & FILE_SHARE_WRITE) == 0) ||
                         (o.deleting > 0 && (share & FILE_SHARE_DELETE) == 0);
    if (refused) return ERROR_SHARING_VIOLATION;
    // Both fields must be set before Count, which reads them. While access_ is still 0, the
    // destructor's Count(-1) does nothing, so a device that was refused takes nothing back.
    access_ = access;
    share_ = share;
    Count(+1);
    return 0;
  }
  bool LastWriteTime(FILETIME* time) override {
    time->dwLowDateTime = static_cast<DWORD>(entry_->lastWriteTime);
    time->dwHighDateTime = static_cast<DWORD>(entry_->lastWriteTime >> 32);
    return true;
  }
  // Gives the entry's own bytes, not a copy, so a read sees what another handle wrote in the
  // meantime. The null for a folder makes ReadFile fail.
  const std::vector<std::uint8_t>* Contents() override { return entry_->directory ? nullptr : &entry_->contents; }
  std::vector<std::uint8_t>* WritableContents() override {
    return entry_->directory || !writable_ ? nullptr : &entry_->contents;
  }
  // CreateFileA calls this before Open when GENERIC_WRITE is asked for; without it
  // WritableContents stays null and WriteFile is denied.
  void AllowWrites() { writable_ = true; }

 private:
  // Adds (+1) or takes back (-1) this open among the file's opens.
  void Count(int step) {
    // The mask has to match the one in Open, or an open that was never counted would be taken
    // back.
    if ((access_ & (GENERIC_READ | GENERIC_WRITE | DELETE)) == 0) return;
    FileOpens& o = entry_->opens;
    o.reading += (access_ & GENERIC_READ) != 0 ? step : 0;
    o.writing += (access_ & GENERIC_WRITE) != 0 ? step : 0;
    o.deleting += (access_ & DELETE) != 0 ? step : 0;
    // A share flag that is absent is what gets counted, so Open only has to ask whether the count
    // is above 0.
    o.notSharingRead += (share_ & FILE_SHARE_READ) == 0 ? step : 0;
    o.notSharingWrite += (share_ & FILE_SHARE_WRITE) == 0 ? step : 0;
    o.notSharingDelete += (share_ & FILE_SHARE_DELETE) == 0 ? step : 0;
  }

  FileEntry* entry_;
  bool writable_ = false;
  DWORD access_ = 0;  // set once the open succeeded
  DWORD share_ = 0;
};

// The folder that holds a path ("c:\\a\\b.txt" -> "c:\\a"); empty for a root.
std::string ParentOf(const std::string& path) {
  // For "c:\\a.txt" the cut leaves "c:", which is turned into an empty string because a drive root
  // needs no entry of its own.
  std::size_t slash = path.find_last_of('\\');
  if (slash == std::string::npos) return std::string();
  std::string parent = path.substr(0, slash);
  if (parent.size() == 2 && parent[1] == ':') return std::string();
  return parent;
}

// True when the folder that would hold the path is missing (or is a file).
bool ParentMissing(const Station& station, const std::string& path) {
  const std::string parent = ParentOf(path);
  // No parent means a drive root or a bare name, and those count as present.
  if (parent.empty()) return false;
  auto folder = station.files.entries.find(parent);
  return folder == station.files.entries.end() || !folder->second.directory;
}

}  // namespace

// "C:/ProgramData/" becomes "c:\\programdata". Separators are stripped only above 3 characters, so
// "c:\\" keeps its backslash. Every lookup and insert in entries must go through this, or the same
// file would get two keys.
std::string FileKey(const std::string& path) {
  std::string key = Lower(path);
  std::replace(key.begin(), key.end(), '/', '\\');
  while (key.size() > 3 && key.back() == '\\') key.pop_back();
  return key;
}

// Looks up with find, so asking for an unknown path adds no entry. It sets no last error; the
// caller picks one.
FileEntry* FindFileEntry(Station& station, const char* path) {
  if (path == nullptr || *path == '\0') return nullptr;
  auto it = station.files.entries.find(FileKey(path));
  return it == station.files.entries.end() ? nullptr : &it->second;
}

}  // namespace Vurn::Platform::Sim

using namespace Vurn::Platform::Sim;

// Names a device or an entry first, then sends both through the same Open call, so refusals are
// reported in one place. A disposition that creates adds the missing entry and then opens it like
// one that was there before.
HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                          DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE) {
  CountCall("CreateFileA");
  Station& station = CurrentStation();
  if (fileName == nullptr || *fileName == '\0') return Fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
  std::string path = FileKey(fileName);
  station.calls.AddOpen("CreateFileA", path);
  std::shared_ptr<SimDevice> device;
  FileEntry* replaced = nullptr;
  // A prefix test, as rfind may match only at position 0. FileKey has already turned slashes
  // round, so "//./name" is taken as a device too.
  if (path.rfind("\\\\.\\", 0) == 0) {
    device = ResolveDevice(station, path);
    // A device that exists can only be opened, not created. An unknown one leaves device null and
    // ends in ERROR_FILE_NOT_FOUND below, whatever the disposition.
    if (device && creationDisposition != OPEN_EXISTING) return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  } else {
    auto it = station.files.entries.find(path);
    const bool creates = creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS ||
                         creationDisposition == CREATE_NEW;
    if (it != station.files.entries.end() && creationDisposition == CREATE_NEW) {
      return Fail(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
    }
    // Nothing can be opened or made in a folder that is not there.
    if (it == station.files.entries.end() && ParentMissing(station, path)) {
      return Fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    }
    // The iterator is moved to the new entry so that the next block opens it. With a disposition
    // that does not create, it stays at the end and the call fails with ERROR_FILE_NOT_FOUND.
    if (it == station.files.entries.end() && creates) {
      FileEntry made;
      made.lastWriteTime = FileTimeNow();
      it = station.files.entries.emplace(path, made).first;
    }
    if (it != station.files.entries.end()) {
      if (it->second.directory && creates) return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
      if (creationDisposition == CREATE_ALWAYS) replaced = &it->second;
      auto file = std::make_shared<SimFileDevice>(&it->second);
      if (desiredAccess & GENERIC_WRITE) file->AllowWrites();
      device = file;
    }
  }
  if (!device) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  if (DWORD refusal = device->Open(desiredAccess, shareMode, flagsAndAttributes)) {
    return Fail(refusal, INVALID_HANDLE_VALUE);
  }
  // Only an open that was allowed empties the file it replaces.
  if (replaced != nullptr) replaced->contents.clear();
  // The handle now holds the device, so this open keeps counting against later ones for as long as
  // the device lives.
  return new SimFileHandle(std::move(device));
}

BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED) {
  CountCall("ReadFile");
  SimFileHandle* handle = HandleAs<SimFileHandle>(file);
  if (handle == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
  const std::vector<std::uint8_t>* contents = handle->device->Contents();
  if (contents == nullptr) return Fail(ERROR_INVALID_FUNCTION, FALSE);
  // The comparison guards an unsigned subtraction: another handle may have emptied the file with
  // CREATE_ALWAYS after this one read ahead. With 10 bytes, position 8 and 4 wanted, n is 2; the
  // next read gives 0 bytes and TRUE, which is how the end of the file shows.
  std::size_t available = contents->size() > handle->readPosition ? contents->size() - handle->readPosition : 0;
  std::size_t n = std::min<std::size_t>(available, bytesToRead);
  if (n > 0) std::memcpy(buffer, contents->data() + handle->readPosition, n);
  handle->readPosition += n;
  if (bytesRead != nullptr) *bytesRead = static_cast<DWORD>(n);
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED) {
  CountCall("WriteFile");
  SimFileHandle* handle = HandleAs<SimFileHandle>(file);
  if (handle == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
  std::vector<std::uint8_t>* contents = handle->device->WritableContents();
  if (contents == nullptr) return Fail(ERROR_ACCESS_DENIED, FALSE);
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  // Bytes are added at the end of the contents, and the handle's readPosition does not move. A
  // count of 0 adds nothing and still succeeds.
  contents->insert(contents->end(), bytes, bytes + bytesToWrite);
  if (bytesWritten != nullptr) *bytesWritten = bytesToWrite;
  return TRUE;
}

BOOL WINAPI CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES) {
  CountCall("CreateDirectoryA");
  Station& station = CurrentStation();
  if (pathName == nullptr || *pathName == '\0') return Fail(ERROR_PATH_NOT_FOUND, FALSE);
  const std::string path = FileKey(pathName);
  // A file of that name counts as existing too. Only one level is made per call: "c:\\a\\b" needs
  // "c:\\a" first.
  if (station.files.entries.count(path) != 0) return Fail(ERROR_ALREADY_EXISTS, FALSE);
  if (ParentMissing(station, path)) return Fail(ERROR_PATH_NOT_FOUND, FALSE);
  FileEntry entry;
  entry.directory = true;
  entry.lastWriteTime = FileTimeNow();
  station.files.entries.emplace(path, entry);
  return TRUE;
}

BOOL WINAPI GetFileTime(HANDLE file, LPFILETIME creationTime, LPFILETIME lastAccessTime, LPFILETIME lastWriteTime) {
  CountCall("GetFileTime");
  SimFileHandle* handle = HandleAs<SimFileHandle>(file);
  if (handle == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
  // An entry keeps a single time, so all three results are the same; a caller may pass null for
  // those it does not want.
  FILETIME t{};
  if (!handle->device->LastWriteTime(&t)) return Fail(ERROR_INVALID_FUNCTION, FALSE);
  if (creationTime != nullptr) *creationTime = t;
  if (lastAccessTime != nullptr) *lastAccessTime = t;
  if (lastWriteTime != nullptr) *lastWriteTime = t;
  return TRUE;
}

BOOL WINAPI DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                            LPDWORD bytesReturned, LPOVERLAPPED) {
  CountCall("DeviceIoControl");
  SimFileHandle* handle = HandleAs<SimFileHandle>(device);
  if (handle == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
  // Without overlapped I/O Windows refuses a null byte count.
  if (bytesReturned == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  *bytesReturned = 0;
  DWORD error = 0;
  // A device that refuses without setting error gets ERROR_INVALID_FUNCTION, so a failed call does
  // not report error 0.
  if (!handle->device->Control(code, in, inSize, out, outSize, bytesReturned, &error)) {
    return Fail(error == 0 ? ERROR_INVALID_FUNCTION : error, FALSE);
  }
  return TRUE;
}

DWORD WINAPI GetFileAttributesA(LPCSTR fileName) {
  const SimCall call("GetFileAttributesA");
  Station& station = call.station();
  const FileEntry* entry = FindFileEntry(station, fileName);
  // A null or empty name ends here as well. The openable flag is not looked at, so a file that
  // refuses to open still shows its attributes.
  if (entry == nullptr) return Fail(ERROR_FILE_NOT_FOUND, DWORD{INVALID_FILE_ATTRIBUTES});
  return entry->directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
}
