// What the recogniser reads of a report, and the small tools around it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vurn_recognition.h"

namespace Vurn::Recognition {

// The checksum of the report format as 8 upper-case hex digits.
std::string ChecksumHex(std::string_view bytes);

// 64-bit FNV-1a, for content digests and lock keys (never stored as an
// identity, only compared).
std::uint64_t Hash64(std::string_view bytes, std::uint64_t seed = 1469598103934665603ull);

// The key an indexed identifier's value has in the store (and the lock a
// decision takes on it): a 64-bit digest of its name, ':' and the value.
std::int64_t ValueDigest(Identifier id, std::string_view value);

// The base weight of each identifier under the parameters.
double BaseWeight(const Parameters& p, Identifier id);

// The identifiers as the store keeps a station's: each value and whether it
// carries identity, packed into one text and back.
std::string PackValues(const std::string (&values)[kIdentifierCount], const bool (&identity)[kIdentifierCount]);
bool UnpackValues(std::string_view packed, std::string (&values)[kIdentifierCount], bool (&identity)[kIdentifierCount]);

}  // namespace Vurn::Recognition
