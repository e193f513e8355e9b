/*
 * Holds the family code and the Windows folder path for the whole process, and registers the
 * function that empties both with the platform's process caches during static initialisation.
 */
#include "system/os/os_probe_caches.h"

#include "platform/process_caches.h"

namespace Vurn::System {
namespace Detail {

std::atomic<int>& CachedOsFamilyCode() {
  static std::atomic<int> code{0};
  return code;
}

char* WindowsFolderBuffer() {
  static char buffer[kWindowsFolderBufferSize] = {};
  return buffer;
}

}  // namespace Detail

void ResetOsProbeCaches() {
  Detail::CachedOsFamilyCode().store(0);
  Detail::WindowsFolderBuffer()[0] = '\0';
}

namespace {
const Vurn::Platform::ProcessCacheRegistration kResetRegistration(&ResetOsProbeCaches);
}  // namespace

}  // namespace Vurn::System
