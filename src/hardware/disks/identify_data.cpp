#include "hardware/disks/identify_data.h"

#include <cstring>

namespace Vurn::Hardware {
namespace {

// Bytes from 0x80 up count as neither, whatever the code page says.
bool IsAsciiLetterOrDigit(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

}  // namespace

IdentifyWords WidenIdentifyWords(const std::uint8_t* block) {
  IdentifyWords words{};
  for (std::size_t i = 0; i < words.size(); ++i) {
    words[i] = static_cast<std::uint32_t>(block[2 * i]) | static_cast<std::uint32_t>(block[2 * i + 1]) << 8;
  }
  return words;
}

bool ExtractIdentifyString(const IdentifyWords& words, int first, int last, char* out, std::size_t outSize) {
  if (first < 0 || last < first || static_cast<std::size_t>(last) >= words.size() ||
      outSize < 2 * static_cast<std::size_t>(last - first + 1) + 1) {
    return false;
  }
  std::size_t n = 0;
  for (int i = first; i <= last; ++i) {
    out[n++] = static_cast<char>((words[i] >> 8) & 0xFFu);
    out[n++] = static_cast<char>(words[i] & 0xFFu);
  }
  out[n] = '\0';
  // ATA pads its texts with blanks; the first character stays, so a field of
  // blanks only keeps one.
  for (std::size_t k = n - 1; k > 0 && out[k] == ' '; --k) out[k] = '\0';
  return true;
}

bool ParseIdentity(const IdentifyWords& words, DiskIdentity& identity) {
  char serial[kIdentityFieldSize] = {};
  char model[kIdentityFieldSize] = {};
  char revision[kIdentityFieldSize] = {};
  ExtractIdentifyString(words, 10, 19, serial, sizeof serial);
  ExtractIdentifyString(words, 27, 46, model, sizeof model);
  ExtractIdentifyString(words, 23, 26, revision, sizeof revision);
  if (serial[0] == '\0' || model[0] == '\0' || revision[0] == '\0') return false;
  // A serial that ends in blanks lost them above, so it must start with a
  // letter or digit; a right-aligned one ends with one at index 19.
  if (!IsAsciiLetterOrDigit(serial[0]) && !IsAsciiLetterOrDigit(serial[19])) return false;
  std::memset(&identity, 0, sizeof identity);
  std::memcpy(identity.serial, serial, sizeof serial);
  std::memcpy(identity.model, model, sizeof model);
  std::memcpy(identity.revision, revision, sizeof revision);
  return true;
}

}  // namespace Vurn::Hardware
