/*
 * Scans from left to right and resumes behind each match, so matches never overlap; the returning
 * form wraps the filling one.
 */
#include "codec/split_text.h"

namespace Vurn::Codec {

void SplitText(const std::string& text, const std::string& separator, bool keepEmpty,
               std::vector<std::string>& out) {
  // text must not be an element of out, which is destroyed here.
  out.clear();
  if (separator.empty()) {
    out.push_back(text);
    return;
  }
  std::size_t start = 0;
  for (std::size_t found = text.find(separator); found != std::string::npos;
       found = text.find(separator, start)) {
    // Cutting "a,,b," at "," gives "a", "", "b" with keepEmpty, otherwise "a", "b".
    if (found > start || keepEmpty) out.push_back(text.substr(start, found - start));
    start = found + separator.size();
  }
  if (start < text.size()) out.push_back(text.substr(start));
}

std::vector<std::string> SplitText(const std::string& text, const std::string& separator,
                                   bool keepEmpty) {
  std::vector<std::string> out;
  SplitText(text, separator, keepEmpty, out);
  return out;
}

}  // namespace Vurn::Codec
