// The version functions of version.dll over the station's files: the size of
// a file's version block, a copy of it, and queries into the copy.
#include "platform/sim/files/sim_version.h"

#include <cstring>
#include <mutex>

#include "platform/sim/files/sim_files.h"
#include "platform/sim/files/station_files.h"
#include "platform/sim/files/version_block.h"
#include "platform/sim/sim_object.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {
namespace {

// The file's version block, or empty with the last error set.
std::vector<std::uint8_t> BlockOfFile(LPCSTR fileName) {
  Station& station = CurrentStation();
  const FileEntry* entry = FindFileEntry(station, fileName);
  if (entry == nullptr) return Fail(ERROR_FILE_NOT_FOUND, std::vector<std::uint8_t>());
  if (!entry->openable) return Fail(ERROR_ACCESS_DENIED, std::vector<std::uint8_t>());
  if (entry->directory || !entry->hasVersion) return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND, std::vector<std::uint8_t>());
  std::vector<std::uint8_t> block = VersionBlockOf(entry->version);
  // A resource whose root node does not fit in it is no version resource.
  if (VersionBlockLength(block.data(), block.size()) == 0) {
    return Fail(ERROR_RESOURCE_DATA_NOT_FOUND, std::vector<std::uint8_t>());
  }
  return block;
}

}  // namespace

DWORD WINAPI SimGetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle) {
  const SimCall call("GetFileVersionInfoSizeA");
  if (handle != nullptr) *handle = 0;
  return static_cast<DWORD>(BlockOfFile(fileName).size());
}

BOOL WINAPI SimGetFileVersionInfoA(LPCSTR fileName, DWORD, DWORD size, LPVOID data) {
  const SimCall call("GetFileVersionInfoA");
  if (data == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  const std::vector<std::uint8_t> block = BlockOfFile(fileName);
  if (block.empty()) return FALSE;
  // Stricter than Windows, which would hand out a cut block: the size is
  // the one GetFileVersionInfoSizeA gave.
  if (size < block.size()) return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
  std::memcpy(data, block.data(), block.size());
  return TRUE;
}

BOOL WINAPI SimVerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length) {
  CountCall("VerQueryValueA");
  if (block == nullptr || subBlock == nullptr || buffer == nullptr || length == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER, FALSE);
  }
  // Like Windows, the block is trusted to be one GetFileVersionInfoA filled:
  // its root node's length bounds every read.
  const auto* bytes = static_cast<const std::uint8_t*>(block);
  const std::size_t rootLength = static_cast<std::size_t>(bytes[0]) | (static_cast<std::size_t>(bytes[1]) << 8);
  std::size_t offset = 0;
  std::size_t valueLength = 0;
  if (!FindVersionValue(bytes, rootLength, subBlock, &offset, &valueLength)) {
    return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND, FALSE);
  }
  *buffer = const_cast<std::uint8_t*>(bytes + offset);
  *length = static_cast<UINT>(valueLength);
  return TRUE;
}

}  // namespace Vurn::Platform::Sim
