/*
 * Calls the codec's sealing and Blowfish functions with the marker and initialisation vector of
 * the build's settings, which BuiltInSealParams fetches anew for each call.
 */
#include "settings/built_in_seal.h"

#include "codec/seal_key.h"
#include "codec/sealed_text.h"
#include "settings/settings.h"

namespace Vurn::Settings {

Codec::SealParams BuiltInSealParams() { return Codec::SealParams{Settings::SealMarker(), Settings::SealIv()}; }

std::string SealText(const std::string& plaintext, const std::string& key) {
  return Codec::SealText(plaintext, key, BuiltInSealParams());
}

std::string OpenText(const std::string& sealed, const std::string& key) {
  return Codec::OpenText(sealed, key, BuiltInSealParams());
}

std::string OpenText(const char* sealed, const char* key) {
  // Checked first, as making a std::string from a null pointer is undefined.
  if (sealed == nullptr || key == nullptr) return std::string();
  return Codec::OpenText(std::string(sealed), std::string(key), BuiltInSealParams());
}

// Only the vector is used here, not the marker; the temporary that holds it lives until the codec
// returns.
bool BlowfishEncrypt(unsigned char* buffer, std::size_t length, const char* keyText) {
  return Codec::BlowfishEncrypt(buffer, length, keyText, BuiltInSealParams().iv);
}

bool BlowfishDecrypt(unsigned char* buffer, std::size_t length, const char* keyText) {
  return Codec::BlowfishDecrypt(buffer, length, keyText, BuiltInSealParams().iv);
}

Codec::CVurnString BuiltInEnvelope() { return Codec::CVurnString(BuiltInSealParams()); }

}  // namespace Vurn::Settings
