/*
 * Keeps the process's two MAC lists in function-local statics, built on first use, and registers
 * one reset that empties them in turn, each under its own mutex and never both locked at once.
 */
#include "hardware/network/mac_list_cache.h"

#include "platform/process_caches.h"

namespace QV::Hardware {

AdapterListCache& TheAdapterListCache() {
  static AdapterListCache cache;
  return cache;
}

NetBiosListCache& TheNetBiosListCache() {
  static NetBiosListCache cache;
  return cache;
}

void ResetMacListCaches() {
  {
    std::lock_guard<std::mutex> lock(TheAdapterListCache().Mutex());
    TheAdapterListCache().Clear();
  }
  std::lock_guard<std::mutex> lock(TheNetBiosListCache().Mutex());
  TheNetBiosListCache().Clear();
}

namespace {
const QV::Platform::ProcessCacheRegistration kResetRegistration(&ResetMacListCaches);
}  // namespace

}  // namespace QV::Hardware
