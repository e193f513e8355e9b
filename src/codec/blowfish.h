// Blowfish in 64-bit cipher-feedback mode, in place, as OpenSSL's
// BF_cfb64_encrypt computes it: the feedback register starts from the
// initialisation vector on every call, with a byte position of 0.
#pragma once

#include <cstddef>
#include <string>

namespace Vurn::Codec {

// The key is the bytes of keyText up to its NUL (only the first 72 count).
// The iv must be 8 bytes (settings/built_in_seal.h has the built-in one).
// False, with the buffer untouched, for a null buffer or key, a zero length,
// a wrong iv size or a failed allocation of the key schedule.
bool BlowfishEncrypt(unsigned char* buffer, std::size_t length, const char* keyText,
                     const std::string& iv);
bool BlowfishDecrypt(unsigned char* buffer, std::size_t length, const char* keyText,
                     const std::string& iv);

}  // namespace Vurn::Codec
