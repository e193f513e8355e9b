// OpenSSL 3 marks the low-level Blowfish calls deprecated; they are the
// calls whose output the server expects, so they stay.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "codec/blowfish.h"

#include <openssl/blowfish.h>
#include <openssl/crypto.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "codec/seal_params.h"

namespace Vurn {
namespace {

constexpr std::size_t kIvSize = 8;
constexpr int kMaxKeyBytes = (BF_ROUNDS + 2) * 4;  // BF_set_key ignores the rest

struct WipedKey {
  void operator()(BF_KEY* key) const {
    OPENSSL_cleanse(key, sizeof *key);
    delete key;
  }
};

bool Transform(unsigned char* buffer, std::size_t length, const char* keyText,
               const std::string& iv, int direction) {
  if (buffer == nullptr || length == 0 || keyText == nullptr || iv.size() != kIvSize) return false;

  // Counted here, bounded, rather than with strlen: BF_set_key takes an int.
  int keyLength = 0;
  while (keyLength < kMaxKeyBytes && keyText[keyLength] != '\0') ++keyLength;

  std::unique_ptr<BF_KEY, WipedKey> schedule(new (std::nothrow) BF_KEY);
  if (!schedule) return false;
  // An empty key still needs one readable byte behind the pointer.
  static const unsigned char kNoKey[1] = {0};
  BF_set_key(schedule.get(), keyLength,
             keyLength > 0 ? reinterpret_cast<const unsigned char*>(keyText) : kNoKey);

  unsigned char feedback[kIvSize];
  std::memcpy(feedback, iv.data(), kIvSize);
  int position = 0;
  // BF_cfb64_encrypt counts in long, 32 bits on Windows; the register and
  // position carry the stream on from one piece to the next.
  while (length > 0) {
    const std::size_t piece = length < static_cast<std::size_t>(LONG_MAX) ? length : LONG_MAX;
    BF_cfb64_encrypt(buffer, buffer, static_cast<long>(piece), schedule.get(), feedback,
                     &position, direction);
    buffer += piece;
    length -= piece;
  }
  OPENSSL_cleanse(feedback, sizeof feedback);
  return true;
}

}  // namespace

bool BlowfishEncrypt(unsigned char* buffer, std::size_t length, const char* keyText,
                     const std::string& iv) {
  return Transform(buffer, length, keyText, iv, BF_ENCRYPT);
}

bool BlowfishDecrypt(unsigned char* buffer, std::size_t length, const char* keyText,
                     const std::string& iv) {
  return Transform(buffer, length, keyText, iv, BF_DECRYPT);
}

bool BlowfishEncrypt(unsigned char* buffer, std::size_t length, const char* keyText) {
  return BlowfishEncrypt(buffer, length, keyText, BuiltInSealParams().iv);
}

bool BlowfishDecrypt(unsigned char* buffer, std::size_t length, const char* keyText) {
  return BlowfishDecrypt(buffer, length, keyText, BuiltInSealParams().iv);
}

}  // namespace Vurn
