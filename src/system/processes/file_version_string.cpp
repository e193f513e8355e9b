#include "system/processes/file_version_string.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "platform/win32.h"
#include "request/request_context.h"
#include "system/processes/library_function.h"

namespace Vurn::System {
namespace {

typedef DWORD(WINAPI* GetFileVersionInfoSizeAFunction)(LPCSTR fileName, LPDWORD handle);
typedef BOOL(WINAPI* GetFileVersionInfoAFunction)(LPCSTR fileName, DWORD handle, DWORD size, LPVOID data);
typedef BOOL(WINAPI* VerQueryValueAFunction)(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length);
using VerQueryValue = LibraryFunction<VerQueryValueAFunction>;

// "\StringFileInfo\" + 8 hex digits + "\" + a name of up to 24 characters.
constexpr std::size_t kSubBlockSize = 50;

// A query's answer, when it lies whole inside the block.
bool Query(const VerQueryValue& query, const std::vector<unsigned char>& block, const char* subBlock,
           const unsigned char** value, UINT* length) {
  LPVOID data = nullptr;
  UINT size = 0;
  if (!query(block.data(), subBlock, &data, &size) || data == nullptr) return false;
  // The system hands out pointers into the block; anything else is not read.
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  const auto first = reinterpret_cast<std::uintptr_t>(block.data());
  if (at < first || at - first > block.size() || size > block.size() - (at - first)) return false;
  *value = static_cast<const unsigned char*>(data);
  *length = size;
  return true;
}

std::string ValueOfFirstTranslation(const VerQueryValue& query, const std::vector<unsigned char>& block,
                                    const char* name) {
  const unsigned char* translations = nullptr;
  UINT length = 0;
  if (!Query(query, block, "\\VarFileInfo\\Translation", &translations, &length) || length < 4) return std::string();
  for (UINT i = 0; i + 4 <= length; i += 4) {
    WORD language = 0;
    WORD codePage = 0;
    std::memcpy(&language, translations + i, sizeof language);
    std::memcpy(&codePage, translations + i + 2, sizeof codePage);
    char subBlock[kSubBlockSize];
    const int n = std::snprintf(subBlock, sizeof subBlock, "\\StringFileInfo\\%04x%04x\\%s",
                                static_cast<unsigned>(language), static_cast<unsigned>(codePage), name);
    // A name too long for the path names nothing.
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof subBlock) return std::string();
    const unsigned char* value = nullptr;
    UINT valueLength = 0;
    if (!Query(query, block, subBlock, &value, &valueLength) || valueLength == 0) continue;
    // The length counts characters; the NUL need not be among them.
    const void* nul = std::memchr(value, 0, valueLength);
    const std::size_t textLength = nul == nullptr ? valueLength : static_cast<const unsigned char*>(nul) - value;
    if (textLength > 0) return std::string(reinterpret_cast<const char*>(value), textLength);
  }
  return std::string();
}

// The value, read anew.
std::string ReadFileVersionString(const char* file, const char* name, Vurn::Request::Call* call) {
  try {
    // Through the platform, so that the simulated station's files decide.
    if (::GetFileAttributesA(file) == INVALID_FILE_ATTRIBUTES) return std::string();
    // GetFileVersionInfoA is bound like the other two: a version.dll without
    // it reads no block, so its absence gives the empty text as well.
    const VerQueryValue query("version.dll", "VerQueryValue", true, call);
    const LibraryFunction<GetFileVersionInfoSizeAFunction> infoSize("version.dll", "GetFileVersionInfoSize",
                                                                              true, call);
    const LibraryFunction<GetFileVersionInfoAFunction> info("version.dll", "GetFileVersionInfo", true, call);
    DWORD ignored = 0;
    const DWORD size = infoSize(file, &ignored);
    if (size == 0) return std::string();
    std::vector<unsigned char> block(size, 0);
    if (!info(file, 0, size, block.data())) return std::string();
    return ValueOfFirstTranslation(query, block, name);
  } catch (const std::exception&) {
    // A block too large for the heap, a missing library or function.
  }
  return std::string();
}

}  // namespace

std::string GetFileVersionString(const char* file, const char* name, Vurn::Request::Call* call) {
  if (file == nullptr || name == nullptr) return std::string();
  static const Vurn::Request::Slot kValues{"file version value"};
  // A NUL parts the two: it ends both texts, so it is in neither.
  const std::string argument = std::string(file) + '\0' + name;
  return Vurn::Request::Once(call, kValues, argument, [&] { return ReadFileVersionString(file, name, call); });
}

}  // namespace Vurn::System
