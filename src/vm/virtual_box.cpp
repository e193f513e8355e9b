#include "vm/virtual_box.h"

#include <string>

#include "codec/ascii_lower.h"
#include "hardware/network/mac_lists.h"
#include "options/registry_access.h"
#include "platform/win32.h"
#include "vm/mac_oui_code.h"

namespace Vurn::Vm {
namespace {

// The firmware's strings as Windows recorded them at start-up; of a
// multi-string value only the first string is read.
bool BiosStringContains(Vurn::Request::Call* call, const char* valueName, const char* needle) {
  const std::string text =
      Vurn::Options::ReadRegistryString(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\", valueName, call);
  return !text.empty() && Codec::LowerAscii(text).find(needle) != std::string::npos;
}

}  // namespace

bool CVirtualBox::Detect() {
  return BiosStringContains(call_, "SystemBiosVersion", "vbox") ||
         BiosStringContains(call_, "VideoBiosVersion", "virtualbox") ||
         MacOuiCode(Hardware::GetMacListText(false, call_)) == MacOui::VirtualBox;
}

}  // namespace Vurn::Vm
