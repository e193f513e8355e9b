#include "platform/process_caches.h"

namespace Vurn::Platform {
namespace {

// Constant-initialised: zero before any registration runs.
const ProcessCacheRegistration* g_first = nullptr;

}  // namespace

ProcessCacheRegistration::ProcessCacheRegistration(void (*reset)()) noexcept : reset_(reset), next_(g_first) {
  g_first = this;
}

void ResetProcessCachesForTesting() {
  for (const ProcessCacheRegistration* r = g_first; r != nullptr; r = r->next_) r->reset_();
}

}  // namespace Vurn::Platform
