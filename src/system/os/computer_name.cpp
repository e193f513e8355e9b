#include "system/os/computer_name.h"

#include <cstring>

#include "platform/win32.h"

namespace Vurn::System {

std::string GetComputerNameText() {
  // Room for the longest NetBIOS name and its NUL; a name that needs more is
  // refused whole rather than cut.
  char name[16] = {};
  DWORD size = sizeof name;
  if (!::GetComputerNameA(name, &size)) return std::string();
  return std::string(name, strnlen(name, sizeof name));
}

}  // namespace Vurn::System
