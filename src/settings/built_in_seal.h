// Sealing with the build's own marker and initialisation vector: the forms
// of the codec's functions that the library itself uses. The codec takes
// its constants from the caller; these give it the built-in ones.
#pragma once

#include <cstddef>
#include <string>

#include "codec/seal_key.h"
#include "codec/vurn_string.h"

namespace Vurn::Settings {

Codec::SealParams BuiltInSealParams();

// SealText and OpenText under the built-in constants (codec/sealed_text.h).
std::string SealText(const std::string& plaintext, const std::string& key);
std::string OpenText(const std::string& sealed, const std::string& key);
// Both read up to their NUL; empty at once when either is null.
std::string OpenText(const char* sealed, const char* key);

// Blowfish with the built-in initialisation vector (codec/seal_key.h).
bool BlowfishEncrypt(unsigned char* buffer, std::size_t length, const char* keyText);
bool BlowfishDecrypt(unsigned char* buffer, std::size_t length, const char* keyText);

// The envelope under the built-in constants.
Codec::CVurnString BuiltInEnvelope();

}  // namespace Vurn::Settings
