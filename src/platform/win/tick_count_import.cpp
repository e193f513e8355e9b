// GetTickCount64, bound on first use.
//
// The C++ runtime's thread library times its waits with GetTickCount64,
// which Windows XP and Server 2003 lack: a DLL whose import table names it
// does not load there at all. So the import pointer that the runtime calls
// through is defined here, and no import is made. It starts at a stub that
// binds the function by name and, where the system has none, answers with
// GetTickCount widened to 64 bits.
#include <atomic>
#include <cstdint>

#include "platform/widen_tick_count.h"
#include "platform/win/import_pointer.h"
#include "platform/win32.h"

namespace {

using TickCount64Function = ULONGLONG(WINAPI*)();

std::atomic<std::uint64_t> lastWidenedTick{Vurn::Platform::kNoTickYet};

ULONGLONG WINAPI WidenedTickCount() { return Vurn::Platform::WidenTickCount(lastWidenedTick, ::GetTickCount()); }

TickCount64Function BindTickCount64() {
  HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
  FARPROC bound = kernel == nullptr ? nullptr : ::GetProcAddress(kernel, "GetTickCount64");
  if (bound == nullptr) return &WidenedTickCount;
  return reinterpret_cast<TickCount64Function>(reinterpret_cast<void (*)()>(bound));
}

// No function-local static: its guard would wait through the thread
// library, which may be what is asking for the time. Two threads that bind
// at once store the same answer.
std::atomic<TickCount64Function> boundTickCount64{nullptr};

ULONGLONG WINAPI LazyGetTickCount64() {
  TickCount64Function function = boundTickCount64.load(std::memory_order_acquire);
  if (function == nullptr) {
    function = BindTickCount64();
    boundTickCount64.store(function, std::memory_order_release);
  }
  return function();
}

}  // namespace

extern "C" {
TickCount64Function vurn_import_GetTickCount64 __asm__(VURN_IMPORT_NAME(GetTickCount64, 0)) = &LazyGetTickCount64;
}
