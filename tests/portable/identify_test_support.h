// IDENTIFY blocks for tests, laid out as a drive sends them: text fields
// two characters a word with the first in the high byte, words
// little-endian, so the first character of a field is its second byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace IdentifyTest {

// Writes exactly 2 * (last - first + 1) bytes of text (shorter text is
// padded with blanks, as drives pad); use raw bytes, NULs included.
inline void PutField(std::vector<std::uint8_t>& block, int first, int last, const std::string& text) {
  const std::size_t n = static_cast<std::size_t>(last - first + 1) * 2;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t c = i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
    // Character 2k goes to the high byte (offset 1) of word first + k.
    block[static_cast<std::size_t>(first) * 2 + (i % 2 == 0 ? i + 1 : i - 1)] = c;
  }
}

inline std::vector<std::uint8_t> Block(const std::string& serial, const std::string& revision,
                                       const std::string& model) {
  std::vector<std::uint8_t> block(512, 0);
  PutField(block, 10, 19, serial);
  PutField(block, 23, 26, revision);
  PutField(block, 27, 46, model);
  return block;
}

}  // namespace IdentifyTest
