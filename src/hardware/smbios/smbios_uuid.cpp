/*
 * Turns the 16 stored UUID bytes into text, with the SMBIOS version deciding the byte order of the
 * first three fields.
 */
#include "hardware/smbios/smbios_uuid.h"

#include <cstdio>

namespace Vurn::Hardware {

bool FormatSmbiosUuid(const std::uint8_t* bytes, std::uint16_t version, char* out, std::size_t outSize) {
  if (bytes == nullptr || out == nullptr || outSize < 37) return false;
  bool allZero = true;
  bool allOnes = true;
  for (int i = 0; i < 16; ++i) {
    allZero = allZero && bytes[i] == 0x00;
    allOnes = allOnes && bytes[i] == 0xFF;
  }
  // Both flags survive the loop only if every byte agrees, so a single differing byte makes the
  // value count as a UUID. On false, out is not written.
  if (allZero || allOnes) return false;
  const std::uint8_t* b = bytes;
  if (version >= 0x0206) {
    std::snprintf(out, outSize, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[3], b[2],
                  b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  } else {
    std::snprintf(out, outSize, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  }
  return true;
}

}  // namespace Vurn::Hardware
