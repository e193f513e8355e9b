#include "codec/blowfish.h"

#include "codec/seal_key.h"

namespace Vurn::Codec {
namespace {

// The key is scheduled for this one use; SealKey keeps a schedule for many.
bool Transform(unsigned char* buffer, std::size_t length, const char* keyText, const std::string& iv, bool encrypt) {
  if (buffer == nullptr || length == 0 || keyText == nullptr || iv.size() != 8) return false;
  const SealKey key(keyText, SealParams{std::string(), iv});
  return encrypt ? key.Encrypt(buffer, length) : key.Decrypt(buffer, length);
}

}  // namespace

bool BlowfishEncrypt(unsigned char* buffer, std::size_t length, const char* keyText, const std::string& iv) {
  return Transform(buffer, length, keyText, iv, true);
}

bool BlowfishDecrypt(unsigned char* buffer, std::size_t length, const char* keyText, const std::string& iv) {
  return Transform(buffer, length, keyText, iv, false);
}

}  // namespace Vurn::Codec
