#include "system/processes/host_module_path.h"

#include "platform/process_caches.h"
#include "platform/win32.h"

namespace Vurn::System {
namespace {

constexpr DWORD kHostPathBufferSize = 512;

char* HostPathBuffer() {
  static char buffer[kHostPathBufferSize] = {};
  return buffer;
}

}  // namespace

std::string GetHostModulePath() {
  char* buffer = HostPathBuffer();
  if (buffer[0] == '\0') {
    const DWORD length = ::GetModuleFileNameA(nullptr, buffer, kHostPathBufferSize);
    // A result that fills the buffer is a path cut short (and, on older
    // systems, without its NUL): no path at all is the better answer.
    if (length == 0 || length >= kHostPathBufferSize) buffer[0] = '\0';
    buffer[kHostPathBufferSize - 1] = '\0';
  }
  return buffer;
}

std::uint32_t GetHostProcessId() { return ::GetCurrentProcessId(); }

void ResetHostModulePath() { HostPathBuffer()[0] = '\0'; }

namespace {
const Vurn::Platform::ProcessCacheRegistration kResetRegistration(&ResetHostModulePath);
}  // namespace

}  // namespace Vurn::System
