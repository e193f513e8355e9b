#include "codec/compression.h"

#include <zlib.h>

#include <limits>

namespace Vurn::Codec {
namespace {

constexpr std::size_t kZlibMax = std::numeric_limits<uLong>::max();

// zlib counts in uLong, 32 bits on Windows: a larger input cannot be passed,
// a larger capacity is only partly usable.
uLongf Capacity(std::size_t value) {
  return static_cast<uLongf>(value < kZlibMax ? value : kZlibMax);
}

}  // namespace

bool CompressBuffer(const unsigned char* source, std::size_t sourceLength,
                    unsigned char* destination, std::size_t* destinationLength) {
  if (destinationLength == nullptr) return false;
  if (source == nullptr) {
    const double bound = static_cast<double>(sourceLength) * 1.001 + 100.0;
    // A bound past what size_t holds cannot be given (the conversion would be
    // undefined); no buffer of that size could be allocated anyway.
    if (!(bound < static_cast<double>(std::numeric_limits<std::size_t>::max()))) return false;
    *destinationLength = static_cast<std::size_t>(bound);
    return true;
  }
  if (destination == nullptr || sourceLength > kZlibMax) return false;
  uLongf size = Capacity(*destinationLength);
  if (compress2(destination, &size, source, static_cast<uLong>(sourceLength), 9) != Z_OK)
    return false;
  *destinationLength = size;
  return true;
}

bool UncompressBuffer(const unsigned char* source, std::size_t sourceLength,
                      unsigned char* destination, std::size_t* destinationLength) {
  if (source == nullptr || destination == nullptr || destinationLength == nullptr) return false;
  if (sourceLength > kZlibMax) return false;
  uLongf size = Capacity(*destinationLength);
  if (uncompress(destination, &size, source, static_cast<uLong>(sourceLength)) != Z_OK)
    return false;
  *destinationLength = size;
  return true;
}

}  // namespace Vurn::Codec
