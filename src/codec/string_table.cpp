#include "codec/string_table.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "codec/base64.h"
#include "codec/compression.h"
#include "codec/settings.h"
#include "codec/split_text.h"

namespace Vurn {

CStringTable::CStringTable(const char* blob) : blob_(blob != nullptr ? blob : "") {}

std::string CStringTable::Get(std::uint32_t index) const {
  CBase64Buffer base64;
  std::size_t length = blob_.size();
  const unsigned char* compressed = base64.Decode(blob_.data(), &length);
  if (compressed == nullptr || length > std::numeric_limits<std::size_t>::max() / 2)
    return std::string();

  std::size_t capacity = 2 * length;
  std::unique_ptr<unsigned char[]> text(new (std::nothrow) unsigned char[capacity]());
  if (!text) return std::string();
  if (!UncompressBuffer(compressed, length, text.get(), &capacity)) return std::string();

  const unsigned char* begin = text.get();
  const std::size_t size =
      static_cast<std::size_t>(std::find(begin, begin + capacity, 0) - begin);
  const std::vector<std::string> entries =
      SplitText(std::string(reinterpret_cast<const char*>(begin), size), "\n", false);
  return index < entries.size() ? entries[index] : std::string();
}

namespace {

// Made on first use, so a constant of another file that looks an entry up
// while the library loads finds the table ready.
const CStringTable& BuiltInTable() {
  static const CStringTable table(Settings::StringTableBlob());
  return table;
}

// At the latest, the table is made while the library loads, before any
// exported call.
[[maybe_unused]] const CStringTable& kLoadedTable = BuiltInTable();

}  // namespace

std::string StringTableEntry(std::uint32_t index) { return BuiltInTable().Get(index); }

}  // namespace Vurn
