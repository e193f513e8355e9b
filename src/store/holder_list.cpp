/*
 * Converts holder ids between a vector and comma-separated text, an empty text standing for no ids
 * both ways.
 */
#include "store/holder_list.h"

namespace Vurn::Store {

std::optional<std::vector<std::int64_t>> ParseHolderList(std::string_view text) {
  std::vector<std::int64_t> ids;
  if (text.empty()) return ids;
  std::int64_t v = 0;
  int digits = 0;
  // Going one step past the end closes the last id as a comma would, so "12," is refused for its
  // empty last id. The 18 digits allowed fit std::int64_t.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ',') {
      if (digits == 0) return std::nullopt;
      ids.push_back(v);
      v = 0;
      digits = 0;
    } else if (text[i] >= '0' && text[i] <= '9' && digits < 18) {
      v = v * 10 + (text[i] - '0');
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  return ids;
}

std::string FormatHolderList(const std::vector<std::int64_t>& ids) {
  std::string out;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(ids[i]);
  }
  return out;
}

}  // namespace Vurn::Store
