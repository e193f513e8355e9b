// The sealed text: a 4-byte marker and the plaintext, encrypted with
// Blowfish CFB-64 under a caller's key, in base64. Every failure is the
// empty string; a wrong key shows only as a marker that does not match.
#pragma once

#include <string>

#include "codec/seal_key.h"

namespace Vurn::Codec {

// The same under a key scheduled once for many uses, with its own marker
// and vector.
std::string SealText(const std::string& plaintext, const SealKey& key);
std::string OpenText(const std::string& sealed, const SealKey& key);

// The sealed text of plaintext up to its first NUL byte, padded with zero
// bytes to exactly plaintext.size() + 5 bytes before encryption. The key is
// used up to its first NUL byte.
std::string SealText(const std::string& plaintext, const std::string& key,
                     const SealParams& params);

// The plaintext up to its first NUL byte, or empty when the text does not
// decode, is 5 bytes or shorter, or its marker does not match.
std::string OpenText(const std::string& sealed, const std::string& key,
                     const SealParams& params);
// Both read up to their NUL; empty at once when either is null.
std::string OpenText(const char* sealed, const char* key, const SealParams& params);

}  // namespace Vurn::Codec
