#include "codec/remove_seventh_field.h"

namespace Vurn::Codec {

std::string RemoveSeventhField(const std::string& text) {
  std::string copy = text;
  std::size_t bars = 0;
  std::size_t start = 0;
  while (start < copy.size() && bars < 6) {
    if (copy[start++] == '|') ++bars;
  }
  // Fewer than six "|", or an empty seventh field (end of text or another "|").
  if (bars < 6 || start >= copy.size() || copy[start] == '|') return copy;
  const std::size_t close = copy.find('|', start);
  copy.erase(start, close == std::string::npos ? std::string::npos : close - start + 1);
  return copy;
}

}  // namespace Vurn::Codec
