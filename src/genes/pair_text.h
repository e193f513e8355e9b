// The pair rule of every DNA and option text: key "=" value "|", and nothing
// at all when the value is empty.
#pragma once

#include <string>

namespace Vurn {

inline std::string PairText(const std::string& key, const std::string& value) {
  if (value.empty()) return std::string();
  return key + "=" + value + "|";
}

}  // namespace Vurn
