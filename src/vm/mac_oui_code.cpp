#include "vm/mac_oui_code.h"

namespace Vurn::Vm {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::uint32_t MacOuiCode(const std::string& macListText) {
  // One address and nothing else; a list of several never matches.
  if (macListText.size() != 17) return 0;
  // Third octet, second, first, then a zero octet: most significant first.
  static const std::size_t kDigits[] = {6, 7, 3, 4, 0, 1};
  std::uint32_t code = 0;
  for (std::size_t position : kDigits) {
    const int digit = HexValue(macListText[position]);
    if (digit < 0) return 0;
    code = (code << 4) | static_cast<std::uint32_t>(digit);
  }
  return code << 8;
}

}  // namespace Vurn::Vm
