#include <random>

#include "codec/checksum.h"
#include "codec/make_salt.h"

namespace Vurn::Codec {

std::string MakeSalt(std::uint32_t seconds) {
  // A fresh generator each time: the salt depends on the second alone.
  std::mt19937 generator(seconds);
  return FormatHex32(static_cast<std::uint32_t>(generator()));
}

}  // namespace Vurn::Codec
