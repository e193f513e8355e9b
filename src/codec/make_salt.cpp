#include <ctime>
#include <random>

#include "codec/checksum.h"
#include "codec/make_salt.h"

namespace Vurn {

std::string MakeSalt(std::uint32_t seconds) {
  // A fresh generator each time: the salt depends on the second alone.
  std::mt19937 generator(seconds);
  return FormatHex32(static_cast<std::uint32_t>(generator()));
}

std::string MakeSalt() {
  const auto now = static_cast<unsigned long long>(std::time(nullptr));
  return MakeSalt(static_cast<std::uint32_t>(now & 0xFFFFFFFFull));
}

}  // namespace Vurn
