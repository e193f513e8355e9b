#include "settings/string_table.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "codec/base64.h"
#include "codec/compression.h"
#include "codec/text.h"
#include "settings/settings.h"

namespace Vurn::Settings {

namespace {

void Wipe(std::string& text) {
  volatile char* p = &text[0];
  for (std::size_t i = 0; i < text.size(); ++i) p[i] = '\0';
}

// The blob's entries in order; none when it does not decode.
std::vector<std::string> DecodeEntries(const std::string& blob) {
  Codec::CBase64Buffer base64;
  std::size_t length = blob.size();
  const unsigned char* compressed = base64.Decode(blob.data(), &length);
  if (compressed == nullptr || length > std::numeric_limits<std::size_t>::max() / 2)
    return {};

  std::size_t capacity = 2 * length;
  std::unique_ptr<unsigned char[]> text(new (std::nothrow) unsigned char[capacity]());
  if (!text) return {};
  if (!Codec::UncompressBuffer(compressed, length, text.get(), &capacity)) return {};

  unsigned char* begin = text.get();
  const std::size_t size =
      static_cast<std::size_t>(std::find(begin, begin + capacity, 0) - begin);
  std::string all(reinterpret_cast<const char*>(begin), size);
  std::fill(begin, begin + capacity, 0);
  std::vector<std::string> entries = Codec::SplitText(all, "\n", false);
  Wipe(all);
  return entries;
}

}  // namespace

CStringTable::CStringTable(const char* blob)
    : blob_(blob != nullptr ? blob : ""), entries_(DecodeEntries(blob_)) {
  if (!entries_.empty()) Wipe(entries_[0]), entries_[0].clear();
}

std::string CStringTable::Get(std::uint32_t index) const {
  if (index >= entries_.size()) return std::string();
  if (index > 0) return entries_[index];
  std::vector<std::string> entries = DecodeEntries(blob_);
  std::string first = entries.empty() ? std::string() : entries[0];
  for (std::string& entry : entries) Wipe(entry);
  return first;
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

}  // namespace Vurn::Settings
