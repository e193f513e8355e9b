// The ids of the stations that hold a value, kept beside its count while
// few do, so that finding candidates reads one row a value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vurn::Store {

// Up to this many holders the row keeps their ids; beyond, only the count
// (station_values still has every pair).
constexpr std::uint64_t kInlineHolders = 64;

// "12,55,78": the ids in the order they came. Nothing on a text not of
// that form.
std::optional<std::vector<std::int64_t>> ParseHolderList(std::string_view text);
std::string FormatHolderList(const std::vector<std::int64_t>& ids);

}  // namespace Vurn::Store
