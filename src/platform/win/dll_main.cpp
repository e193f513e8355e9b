// The library's module entry. A thread that ends while the library is loaded
// gives back what the library keeps for it; once the library is unloaded the
// system calls nothing of it at a thread's end.
#include "platform/thread_slot.h"
#include "platform/win32.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_THREAD_DETACH) Vurn::Platform::ThreadSlot::ThreadEnding();
  return TRUE;
}
