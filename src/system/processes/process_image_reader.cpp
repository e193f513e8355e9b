#include "system/processes/process_image_reader.h"

#include <cstring>

#include "codec/ascii_lower.h"
#include "platform/handles.h"
#include "system/processes/strip_nt_path_prefix.h"

namespace QV::System::Detail {

void ReadProcessImagePath(const ModuleFileNameEx& getModuleFileName, std::uint32_t pid, char* buffer, DWORD size) {
  std::memset(buffer, 0, size);
  Platform::KernelHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
  if (process) {
    // What the call returns does not matter: a failure leaves the buffer
    // empty, and a cut name is NUL-terminated here, as older systems do not.
    getModuleFileName(process.Get(), nullptr, buffer, size);
    buffer[size - 1] = '\0';
    StripNtPathPrefix(buffer, buffer, size);
  }
  Util::LowerAsciiInPlace(buffer);
}

}  // namespace QV::System::Detail
