#include "vm/wine.h"

#include "platform/win32.h"

namespace Vurn::Vm {

bool CWine::Detect() {
  // Only a library the process already has: nothing is loaded to find out.
  HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  if (ntdll == nullptr) return false;
  return ::GetProcAddress(ntdll, "wine_get_version") != nullptr ||
         ::GetProcAddress(ntdll, "wine_nt_to_unix_file_name") != nullptr;
}

}  // namespace Vurn::Vm
