// zlib streams (RFC 1950) for the envelope and the string table.
#pragma once

#include <cstddef>

namespace Vurn::Codec {

// With a null source and a non-null destinationLength: only sets
// *destinationLength to the output bound sourceLength * 1.001 + 100
// (truncated) and returns true. Otherwise compresses at level 9 into
// destination, whose capacity *destinationLength gives; true with the
// compressed size in *destinationLength, or false when zlib fails (also when
// the output does not fit; nothing is written past the capacity).
bool CompressBuffer(const unsigned char* source, std::size_t sourceLength,
                    unsigned char* destination, std::size_t* destinationLength);

// Inflates into destination, whose capacity *destinationLength gives; true
// with the inflated size in *destinationLength, false for corrupt data or
// output that does not fit the capacity.
bool UncompressBuffer(const unsigned char* source, std::size_t sourceLength,
                      unsigned char* destination, std::size_t* destinationLength);

}  // namespace Vurn::Codec
