// The pair rule of every DNA and option text: key "=" value "|", and nothing
// at all when the value is empty.
#pragma once

#include <algorithm>
#include <string>

namespace Vurn::Genes {

inline std::string PairText(const std::string& key, const std::string& value) {
  if (value.empty()) return std::string();
  return key + "=" + value + "|";
}

// A value as the DNA and the report hold it. The values are the station's
// own texts (a version resource, the state file, a program's path, ...),
// which anyone who places a file or names a device may choose, and whoever
// reads a DNA or a report cuts it at every "|" (a DNA also at every line
// feed), where a later pair replaces an earlier one of the same key. So "|"
// and line feed, and NUL, which ends a text where it is read, become "?": a
// value can no longer end its pair or add one, and it keeps its length, so a
// server still sees that something stood there. "=" stays: a value runs from
// the first "=" of its pair, so it cannot reach the key.
inline std::string DnaValue(std::string value) {
  std::replace_if(
      value.begin(), value.end(), [](char c) { return c == '|' || c == '\n' || c == '\0'; }, '?');
  return value;
}

inline std::string GenePairText(const std::string& key, const std::string& value) {
  return PairText(key, DnaValue(value));
}

}  // namespace Vurn::Genes
