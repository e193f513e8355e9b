// The built-in string table: entries kept as one base64 text of a zlib
// stream, one entry a line, looked up by 0-based index. Entry 0 is the
// envelope key suffix, a secret: never log or show it.
#pragma once

#include <cstdint>
#include <string>

namespace Vurn {

class CStringTable {
 public:
  // Keeps a copy of the blob; a null blob makes a table of no entries.
  explicit CStringTable(const char* blob);

  // The entry, or empty for an index past the last entry or a blob that does
  // not decode. Decodes the whole blob on every call and keeps nothing, so
  // any number of threads may look up at once.
  std::string Get(std::uint32_t index) const;

 private:
  std::string blob_;
};

// An entry of the table built into the library.
std::string StringTableEntry(std::uint32_t index);

}  // namespace Vurn
