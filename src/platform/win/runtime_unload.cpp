// What the statically linked runtime keeps for a load of the library, given
// back when a host unloads it. Loading registers the library's unwind tables,
// which makes the thread runtime (winpthreads) give the loading thread a
// record of its own (a thread handle, an event, a little memory) and take a
// thread-local storage index for the process; the C++ runtime sets aside a
// pool for exceptions thrown when the heap is exhausted. Neither runtime
// gives these back on unload, as they expect to live until the process ends:
// a host that loads, calls and unloads the library over and over would lose
// two handles and some 19 KB each time, and after about a thousand loads the
// process would run out of thread-local storage indices, which ends it.
//
// So when the library is unloaded (not when the process ends), the unloading
// thread's record is given back as at the end of that thread, the index the
// thread runtime used goes with it, and the exception pool is freed. This
// runs as a thread-local-storage callback after the C runtime's and before
// the thread runtime's own, which see the same unload.
#include <cstdint>

#include "platform/win32.h"

// The thread runtime's callback for its records, and the C++ runtime's
// release of the exception pool (kept for memory checkers).
extern "C" PIMAGE_TLS_CALLBACK __xl_f;
namespace __gnu_cxx {
void __freeres() throw();
}

namespace {

// TLS_MINIMUM_AVAILABLE slots and the 1024 expansion slots.
constexpr DWORD kTlsIndexes = 64 + 1024;

void NTAPI OnUnload(PVOID module, DWORD reason, PVOID reserved) {
  // A null reserved is FreeLibrary; at process end nothing needs giving back.
  if (reason != DLL_PROCESS_DETACH || reserved != nullptr) return;
  const DWORD error = ::GetLastError();
  // The index whose value the thread runtime clears is the one it took.
  static void* before[kTlsIndexes];
  for (DWORD i = 0; i < kTlsIndexes; ++i) before[i] = ::TlsGetValue(i);
  if (__xl_f != nullptr) __xl_f(module, DLL_THREAD_DETACH, nullptr);
  for (DWORD i = 0; i < kTlsIndexes; ++i) {
    if (before[i] != nullptr && ::TlsGetValue(i) == nullptr) ::TlsFree(i);
  }
  __gnu_cxx::__freeres();
  ::SetLastError(error);
}

}  // namespace

// Callbacks run in the order of their section names: the C runtime's ends in
// XLD, the thread runtime's is XLF.
extern "C" {
PIMAGE_TLS_CALLBACK vurn_runtime_unload __attribute__((section(".CRT$XLE"), used)) = &OnUnload;
}
