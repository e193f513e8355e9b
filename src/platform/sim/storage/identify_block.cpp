#include "platform/sim/storage/identify_block.h"

#include <cstring>

namespace Vurn::Platform::Sim {
namespace {

// ATA strings: two characters a word, the first in the high byte; the words
// go out little-endian, so the first character is the second byte.
void PutAtaString(std::vector<std::uint8_t>& block, int firstWord, int lastWord, const std::string& text) {
  const std::size_t characters = static_cast<std::size_t>(lastWord - firstWord + 1) * 2;
  for (std::size_t i = 0; i < characters; ++i) {
    const std::uint8_t c = i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
    block[static_cast<std::size_t>(firstWord) * 2 + (i ^ 1u)] = c;
  }
}

}  // namespace

std::vector<std::uint8_t> MakeIdentifyBlock(const std::string& serial, const std::string& revision,
                                            const std::string& model) {
  std::vector<std::uint8_t> block(512, 0);
  block[0] = 0x40;  // word 0: a fixed ATA device
  PutAtaString(block, 10, 19, serial);
  PutAtaString(block, 23, 26, revision);
  PutAtaString(block, 27, 46, model);
  // Word 255: the integrity signature 0xA5 and the checksum that makes all
  // 512 bytes add up to 0.
  block[510] = 0xA5;
  unsigned sum = 0;
  for (std::size_t i = 0; i < 511; ++i) sum += block[i];
  block[511] = static_cast<std::uint8_t>(0x100u - (sum & 0xFFu));
  return block;
}

}  // namespace Vurn::Platform::Sim
