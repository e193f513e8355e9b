// Handles, errors, modules, files and device control of the simulated API.
#include <memory>
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "platform/sim/api_base.h"
#include "platform/sim/sim_internal.h"

namespace Sim {
namespace {

// Guards Live() and the openHandles counts changed in this file. It is not recursive, and
// SimObject's constructor, its destructor and LiveObject all take it, so none of them may run
// while it is held.
std::mutex& LiveMutex() {
  static std::mutex m;
  return m;
}
// Maps an object's address to the station that was current when it was created. A handle is looked
// up here by value, so a closed or made-up one is rejected without reading the memory it points
// to.
std::map<const void*, Station*>& Live() {
  static std::map<const void*, Station*> live;
  return live;
}

// Keyed by lower-case library name and exact function name. Being a local static, the map is built
// on first use, so registrations in other translation units can fill it during static
// initialisation.
std::map<std::pair<std::string, std::string>, FARPROC>& Exports() {
  static std::map<std::pair<std::string, std::string>, FARPROC> exports;
  return exports;
}

// A library is known once at least one of its functions has been registered.
bool KnownLibrary(const std::string& lowerName) {
  for (const auto& kv : Exports()) {
    if (kv.first.first == lowerName) return true;
  }
  return false;
}

// Libraries every Windows process has loaded from its start.
bool PreloadedLibrary(const std::string& lowerName) {
  return lowerName == "kernel32.dll" || lowerName == "ntdll.dll";
}

// Gives a file handle direct access to an entry of the station's file model. The entry is not
// owned and must outlive the device; nothing is buffered, so what one handle writes, the other
// handles on that entry can read.
class SimFileDevice : public SimDevice {
 public:
  explicit SimFileDevice(FileEntry* entry) : entry_(entry) {}
  DWORD Open(DWORD, DWORD, DWORD flags) override {
    if (!entry_->openable) return ERROR_ACCESS_DENIED;
    // A folder opens only with backup semantics, as on Windows.
    if (entry_->directory && (flags & FILE_FLAG_BACKUP_SEMANTICS) == 0) return ERROR_ACCESS_DENIED;
    return 0;
  }
  bool LastWriteTime(FILETIME* time) override {
    // FILETIME holds the 64-bit time in two halves: 0x0000000200000001 gives low 1 and high 2.
    time->dwLowDateTime = static_cast<DWORD>(entry_->lastWriteTime);
    time->dwHighDateTime = static_cast<DWORD>(entry_->lastWriteTime >> 32);
    return true;
  }
  const std::vector<std::uint8_t>* Contents() override { return entry_->directory ? nullptr : &entry_->contents; }
  // Null for a folder or for a file opened without GENERIC_WRITE, which WriteFile reports as
  // ERROR_ACCESS_DENIED.
  std::vector<std::uint8_t>* WritableContents() override {
    return entry_->directory || !writable_ ? nullptr : &entry_->contents;
  }
  void AllowWrites() { writable_ = true; }

 private:
  FileEntry* entry_;
  bool writable_ = false;
};

// The folder that holds a path ("c:\\a\\b.txt" -> "c:\\a"); empty for a root.
std::string ParentOf(const std::string& path) {
  std::size_t slash = path.find_last_of('\\');
  if (slash == std::string::npos) return std::string();
  std::string parent = path.substr(0, slash);
  // "c:\a" is cut to "c:", which counts as a root and gives an empty result. Callers take empty to
  // mean that no folder entry is needed.
  if (parent.size() == 2 && parent[1] == ':') return std::string();
  return parent;
}



}  // namespace

std::string FileKey(const std::string& path) {
  std::string key = Lower(path);
  // Slashes are turned before the trimming, so that "C:/Logs/" also loses its last separator and
  // becomes "c:\logs". The length limit keeps the backslash of a bare "c:\" root.
  std::replace(key.begin(), key.end(), '/', '\\');
  while (key.size() > 3 && key.back() == '\\') key.pop_back();
  return key;
}

SimObject::SimObject() {
  Station& station = CurrentStation();
  std::lock_guard<std::mutex> lock(LiveMutex());
  // The key is the address of the SimObject base, which is what lets LiveObject cast a matching
  // handle back to SimObject.
  Live()[this] = &station;
  ++station.openHandles;
}

SimObject::~SimObject() {
  std::lock_guard<std::mutex> lock(LiveMutex());
  auto it = Live().find(this);
  if (it != Live().end()) {
    // Lowers the count of the station recorded at creation, which need not be the one that is
    // current now.
    --it->second->openHandles;
    Live().erase(it);
  }
}

SimObject* LiveObject(const void* handle) {
  std::lock_guard<std::mutex> lock(LiveMutex());
  auto it = Live().find(handle);
  if (it == Live().end()) return nullptr;
  return static_cast<SimObject*>(const_cast<void*>(it->first));
}

bool DestroyObject(const void* handle) {
  SimObject* object = LiveObject(handle);
  if (object == nullptr) return false;
  // The destructor takes LiveMutex and removes the entry itself; LiveObject has released the lock
  // by this point.
  delete object;
  return true;
}

// Keeps one module per name, so repeated requests get the same handle and FreeLibrary can
// recognise it by comparing pointers.
SimModule* LoadedModule(const std::string& lowerName) {
  // Pseudo modules are process-wide and never counted as open handles.
  static std::mutex m;
  // Never destroyed: the modules stay reachable for the whole process.
  static auto* modules = new std::map<std::string, SimModule*>();
  std::lock_guard<std::mutex> lock(m);
  auto it = modules->find(lowerName);
  // A remembered pointer counts only while its object is still live; otherwise a new module takes
  // its place in the map.
  if (it != modules->end() && LiveObject(it->second) != nullptr) return it->second;
  auto owned = std::make_unique<SimModule>(lowerName);
  SimModule* module = owned.get();
  {
    // The lock can be taken only now, since the constructor above needed the same mutex. The
    // constructor also counted the module as an open handle, and that is taken back here.
    std::lock_guard<std::mutex> live(LiveMutex());
    auto entry = Live().find(module);
    if (entry != Live().end()) --entry->second->openHandles;
  }
  (*modules)[lowerName] = module;
  // Ownership is given up only after the map holds the pointer, so a failed insertion does not
  // leak the module.
  owned.release();
  return module;
}

std::string LibraryBaseName(const std::string& name) {
  std::string base = Lower(name);
  std::size_t slash = base.find_last_of("\\/");
  if (slash != std::string::npos) base = base.substr(slash + 1);
  // The dot is looked for after the folders are gone, so "c:\v1.2\psapi" still becomes
  // "psapi.dll". A name that already has an extension keeps it.
  if (base.find('.') == std::string::npos) base += ".dll";
  return base;
}

ExportRegistration::ExportRegistration(const char* library, const char* function, FARPROC address) {
  // The library is lower-cased to match what LibraryBaseName yields. Registering the same pair
  // again replaces the earlier address.
  Exports()[{Lower(library), function}] = address;
}

}  // namespace Sim

using namespace Sim;

// The error lives in the current station, where Fail also puts it. Neither this call nor
// SetLastError is counted.
DWORD WINAPI GetLastError() { return CurrentStation().lastError; }

void WINAPI SetLastError(DWORD code) { CurrentStation().lastError = code; }

BOOL WINAPI CloseHandle(HANDLE handle) {
  CountCall("CloseHandle");
  SimObject* object = LiveObject(handle);
  // Module and registry key objects are live too but are not kernel handles, so they are refused
  // here; FreeLibrary and RegCloseKey release them.
  if (object == nullptr || !object->IsKernelHandle()) return Fail(ERROR_INVALID_HANDLE, FALSE);
  DestroyObject(handle);
  return TRUE;
}

HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                          DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE) {
  CountCall("CreateFileA");
  Station& station = CurrentStation();
  if (fileName == nullptr || *fileName == '\0') return Fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
  std::string path = FileKey(fileName);
  std::shared_ptr<SimDevice> device;
  // FileKey has already turned the slashes, so "//./name" is taken for a device path as well.
  if (path.rfind("\\\\.\\", 0) == 0) {
    device = ResolveDevice(station, path);
    // A device can only be opened, not created. An unknown device skips this test and ends as
    // ERROR_FILE_NOT_FOUND below, whatever the disposition.
    if (device && creationDisposition != OPEN_EXISTING) return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  } else {
    auto it = station.files.entries.find(path);
    const bool creates = creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS ||
                         creationDisposition == CREATE_NEW;
    if (it != station.files.entries.end() && creationDisposition == CREATE_NEW) {
      return Fail(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
    }
    if (it == station.files.entries.end() && creates) {
      const std::string parent = ParentOf(path);
      auto folder = station.files.entries.find(parent);
      // The folder must already exist as a directory entry: creating "c:\a\b.txt" needs "c:\a",
      // while "c:\b.txt" needs none because its parent is empty.
      if (!parent.empty() && (folder == station.files.entries.end() || !folder->second.directory)) {
        return Fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
      }
      it = station.files.entries.emplace(path, FileEntry{}).first;
    }
    if (it != station.files.entries.end()) {
      if (it->second.directory && creates) return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
      // Only CREATE_ALWAYS empties an existing file; OPEN_ALWAYS keeps its contents.
      if (creationDisposition == CREATE_ALWAYS) it->second.contents.clear();
      auto file = std::make_shared<SimFileDevice>(&it->second);
      if (desiredAccess & GENERIC_WRITE) file->AllowWrites();
      device = file;
    }
  }
  if (!device) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  // The device has the last word, and a nonzero answer becomes the last error. The handle object
  // is made only afterwards, so a refusal never changes openHandles.
  if (DWORD refusal = device->Open(desiredAccess, shareMode, flagsAndAttributes)) {
    return Fail(refusal, INVALID_HANDLE_VALUE);
  }
  return new SimFileHandle(std::move(device));
}

BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED) {
  CountCall("ReadFile");
  SimFileHandle* handle = HandleAs<SimFileHandle>(file);
  if (handle == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
  const std::vector<std::uint8_t>* contents = handle->device->Contents();
  if (contents == nullptr) return Fail(ERROR_INVALID_FUNCTION, FALSE);
  // The contents can shrink below the position when the file is opened again with CREATE_ALWAYS.
  // With position 10 and size 4 this gives 0, where the unsigned subtraction would wrap to a huge
  // number.
  std::size_t available = contents->size() > handle->readPosition ? contents->size() - handle->readPosition : 0;
  // With size 10, position 8 and a request for 5, two bytes are read. The next read gives TRUE
  // with a count of 0, which is how Windows signals the end of a file.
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
  // Bytes go to the end of the contents whatever the readPosition, which stays where it is.
  contents->insert(contents->end(), bytes, bytes + bytesToWrite);
  if (bytesWritten != nullptr) *bytesWritten = bytesToWrite;
  return TRUE;
}

BOOL WINAPI CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES) {
  CountCall("CreateDirectoryA");
  Station& station = CurrentStation();
  if (pathName == nullptr || *pathName == '\0') return Fail(ERROR_PATH_NOT_FOUND, FALSE);
  const std::string path = FileKey(pathName);
  // The name is taken whether a file or a folder holds it.
  if (station.files.entries.count(path) != 0) return Fail(ERROR_ALREADY_EXISTS, FALSE);
  const std::string parent = ParentOf(path);
  auto folder = station.files.entries.find(parent);
  if (!parent.empty() && (folder == station.files.entries.end() || !folder->second.directory)) {
    return Fail(ERROR_PATH_NOT_FOUND, FALSE);
  }
  FileEntry entry;
  // This flag is what the parent checks here and in CreateFileA look for. One call makes one
  // level, so outer folders have to be created first.
  entry.directory = true;
  station.files.entries.emplace(path, entry);
  return TRUE;
}

BOOL WINAPI GetFileTime(HANDLE file, LPFILETIME creationTime, LPFILETIME lastAccessTime, LPFILETIME lastWriteTime) {
  CountCall("GetFileTime");
  SimFileHandle* handle = HandleAs<SimFileHandle>(file);
  if (handle == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
  FILETIME t{};
  // The model keeps a single time per file, so all three results get the last write time. Each
  // output pointer may be null.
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
  if (!handle->device->Control(code, in, inSize, out, outSize, bytesReturned, &error)) {
    // A device may fail without giving a code; ERROR_INVALID_FUNCTION then stands in, so that a
    // failure never leaves 0 as the last error.
    return Fail(error == 0 ? ERROR_INVALID_FUNCTION : error, FALSE);
  }
  return TRUE;
}

HMODULE WINAPI LoadLibraryExA(LPCSTR fileName, HANDLE, DWORD flags) {
  CountCall("LoadLibraryExA");
  Station& station = CurrentStation();
  if (fileName == nullptr) return Fail(ERROR_INVALID_PARAMETER, static_cast<HMODULE>(nullptr));
  // Recorded before any check and in the caller's spelling, so refused requests are listed too.
  station.libraries.loadRequests.push_back(fileName);
  std::string lowerName = Lower(fileName);
  std::string base = LibraryBaseName(fileName);
  // Only a name with a separator goes through the path check; a bare name such as "psapi.dll" is
  // judged by its base name alone.
  if (lowerName.find_first_of("\\/") != std::string::npos) {
    if (DWORD refusal = SystemLibraryPathRefusal(station.libraries, lowerName)) {
      return Fail(refusal, static_cast<HMODULE>(nullptr));
    }
  }
  // The station's list of missing libraries wins over both registered exports and preloading.
  if (station.libraries.missingLibraries.count(base) != 0 || (!KnownLibrary(base) && !PreloadedLibrary(base))) {
    return Fail(ERROR_MOD_NOT_FOUND, static_cast<HMODULE>(nullptr));
  }
  // Every load makes its own object, counted as an open handle until FreeLibrary deletes it, even
  // when the library was loaded before.
  return reinterpret_cast<HMODULE>(new SimModule(base));
}

HMODULE WINAPI LoadLibraryA(LPCSTR fileName) {
  CountCall("LoadLibraryA");
  // One LoadLibraryA call therefore adds to both counters.
  return LoadLibraryExA(fileName, nullptr, 0);
}

BOOL WINAPI FreeLibrary(HMODULE module) {
  CountCall("FreeLibrary");
  SimModule* m = HandleAs<SimModule>(module);
  if (m == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
  // The pseudo modules of GetModuleHandleA are never freed.
  if (m == LoadedModule(m->name)) return TRUE;
  // The base destructor takes the module out of Live() and lowers its station's handle count.
  delete m;
  return TRUE;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
  CountCall("GetModuleHandleA");
  Station& station = CurrentStation();
  // A named request cannot reach this module, since LibraryBaseName would turn "<host>" into
  // "<host>.dll".
  if (moduleName == nullptr) return reinterpret_cast<HMODULE>(LoadedModule("<host>"));
  std::string base = LibraryBaseName(moduleName);
  if (station.libraries.missingLibraries.count(base) != 0 || !(PreloadedLibrary(base) || KnownLibrary(base))) {
    return Fail(ERROR_MOD_NOT_FOUND, static_cast<HMODULE>(nullptr));
  }
  return reinterpret_cast<HMODULE>(LoadedModule(base));
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName) {
  CountCall("GetProcAddress");
  Station& station = CurrentStation();
  SimModule* m = HandleAs<SimModule>(module);
  if (m == nullptr || procName == nullptr) return Fail(ERROR_INVALID_HANDLE, static_cast<FARPROC>(nullptr));
  // Entries have the form "psapi.dll!EnumProcesses". They are checked before the exports, so a
  // station can hide a function that is registered.
  if (station.libraries.missingFunctions.count(m->name + "!" + procName) != 0) {
    return Fail(ERROR_PROC_NOT_FOUND, static_cast<FARPROC>(nullptr));
  }
  // The function name must match in case, unlike the library name, which was lower-cased when the
  // module was made.
  auto it = Exports().find({m->name, procName});
  if (it == Exports().end()) return Fail(ERROR_PROC_NOT_FOUND, static_cast<FARPROC>(nullptr));
  return it->second;
}
