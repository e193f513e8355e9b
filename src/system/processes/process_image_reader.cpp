#include "system/processes/process_image_reader.h"

#include <cstring>
#include <vector>

#include "codec/text.h"
#include "platform/handles.h"

namespace Vurn::System::Detail {
namespace {

// The right that Vista brought for a query that reads no process memory.
constexpr DWORD kQueryLimitedInformation = 0x1000u;
// The longest path the system names (UNICODE_STRING's limit in characters).
constexpr DWORD kLongestPath = 32768;

// The Win32 form of the path (flags 0), cut to size - 1 characters as the
// module-list way cuts it, so that both ways give the same text.
void ReadFullName(const FullProcessImageName& query, HANDLE process, char* buffer, DWORD size) {
  DWORD length = size;
  if (query(process, 0, buffer, &length)) return;
  buffer[0] = '\0';
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return;
  std::vector<char> whole(kLongestPath, '\0');
  length = kLongestPath;
  if (!query(process, 0, whole.data(), &length)) return;
  std::memcpy(buffer, whole.data(), size - 1);
  buffer[size - 1] = '\0';
}

}  // namespace

ImagePathReader BindImagePathReader(Vurn::Request::Call* call) {
  ImagePathReader reader;
  try {
    reader.fullName = std::make_unique<FullProcessImageName>("kernel32.dll", "QueryFullProcessImageName", true, call);
  } catch (const bad_function&) {
    // Before Vista: the module-list way below.
  } catch (const bad_library&) {
  }
  if (!reader.fullName) reader.moduleFileName = std::make_unique<ModuleFileNameEx>("psapi.dll", "GetModuleFileNameEx", true, call);
  return reader;
}

void ReadProcessImagePath(const ImagePathReader& reader, std::uint32_t pid, char* buffer, DWORD size) {
  std::memset(buffer, 0, size);
  if (size == 0) return;
  if (reader.fullName) {
    Platform::KernelHandle process(::OpenProcess(kQueryLimitedInformation, FALSE, pid));
    if (process) ReadFullName(*reader.fullName, process.Get(), buffer, size);
  } else if (reader.moduleFileName) {
    Platform::KernelHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
    if (process) {
      // What the call returns does not matter: a failure leaves the buffer
      // empty, and a cut name is NUL-terminated here, as older systems do not.
      (*reader.moduleFileName)(process.Get(), nullptr, buffer, size);
      buffer[size - 1] = '\0';
    }
  }
  StripNtPathPrefix(buffer, buffer, size);
  Codec::LowerAsciiInPlace(buffer);
}

}  // namespace Vurn::System::Detail

namespace Vurn::System {

void StripNtPathPrefix(const char* text, char* out, std::size_t size) {
  if (out == nullptr || size == 0) return;
  if (text == nullptr) {
    out[0] = '\0';
    return;
  }
  const char* from = std::strstr(text, "\\??\\") != nullptr ? text + 4 : text;
  std::size_t length = std::strlen(from);
  if (length > size - 1) length = size - 1;
  // out may be text itself.
  std::memmove(out, from, length);
  out[length] = '\0';
}

}  // namespace Vurn::System
