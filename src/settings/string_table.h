// The built-in string table: entries kept as one base64 text of a zlib
// stream, one entry a line, looked up by 0-based index. Entry 0 is the
// envelope key suffix, a secret: never log or show it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Vurn::Settings {

class CStringTable {
 public:
  // Keeps a copy of the blob and decodes it once; a null blob makes a table
  // of no entries.
  explicit CStringTable(const char* blob);

  // The entry, or empty for an index past the last entry or a blob that does
  // not decode. The entries are decoded once, by the constructor, except the
  // secret entry 0, which is never kept decoded and is inflated anew for
  // each look-up. A table never changes, so any number of threads may look
  // up at once.
  std::string Get(std::uint32_t index) const;

 private:
  std::string blob_;
  // Every entry but the first, which stays empty here.
  std::vector<std::string> entries_;
};

// An entry of the table built into the library.
std::string StringTableEntry(std::uint32_t index);

}  // namespace Vurn::Settings
