#include "settings/built_in_seal.h"

#include "codec/blowfish.h"
#include "codec/sealed_text.h"
#include "settings/settings.h"

namespace Vurn {

SealParams BuiltInSealParams() { return SealParams{Settings::SealMarker(), Settings::SealIv()}; }

std::string SealText(const std::string& plaintext, const std::string& key) {
  return SealText(plaintext, key, BuiltInSealParams());
}

std::string OpenText(const std::string& sealed, const std::string& key) {
  return OpenText(sealed, key, BuiltInSealParams());
}

std::string OpenText(const char* sealed, const char* key) {
  if (sealed == nullptr || key == nullptr) return std::string();
  return OpenText(std::string(sealed), std::string(key), BuiltInSealParams());
}

bool BlowfishEncrypt(unsigned char* buffer, std::size_t length, const char* keyText) {
  return BlowfishEncrypt(buffer, length, keyText, BuiltInSealParams().iv);
}

bool BlowfishDecrypt(unsigned char* buffer, std::size_t length, const char* keyText) {
  return BlowfishDecrypt(buffer, length, keyText, BuiltInSealParams().iv);
}

CVurnString BuiltInEnvelope() { return CVurnString(BuiltInSealParams()); }

}  // namespace Vurn
