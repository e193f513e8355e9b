// OpenSSL 3 marks the low-level Blowfish calls deprecated; they are the
// calls whose output the server expects, so they stay.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "codec/seal_key.h"

#include <openssl/blowfish.h>
#include <openssl/crypto.h>

#include <climits>
#include <cstring>
#include <new>

#include "codec/sealed_text.h"

namespace Vurn::Codec {
namespace {

constexpr std::size_t kIvSize = 8;
constexpr std::size_t kMaxKeyBytes = (BF_ROUNDS + 2) * 4;  // BF_set_key ignores the rest

// The key text as BF_set_key takes it: up to its NUL, at most 72 bytes.
std::string_view KeyBytes(std::string_view keyText) {
  std::size_t n = 0;
  while (n < keyText.size() && n < kMaxKeyBytes && keyText[n] != '\0') ++n;
  return keyText.substr(0, n);
}

void Wipe(std::string& text) {
  volatile char* p = text.empty() ? nullptr : &text[0];
  for (std::size_t i = 0; i < text.size(); ++i) p[i] = '\0';
}

// The key is scheduled for this one use; SealKey keeps a schedule for many.
bool TransformOnce(unsigned char* buffer, std::size_t length, const char* keyText, const std::string& iv,
                   bool encrypt) {
  if (buffer == nullptr || length == 0 || keyText == nullptr || iv.size() != 8) return false;
  const SealKey key(keyText, SealParams{std::string(), iv});
  return encrypt ? key.Encrypt(buffer, length) : key.Decrypt(buffer, length);
}

}  // namespace

struct SealKey::Schedule {
  BF_KEY key;
  ~Schedule() { OPENSSL_cleanse(&key, sizeof key); }
};

SealKey::SealKey(std::string_view keyText, SealParams params) : params_(std::move(params)) {
  const std::string_view bytes = KeyBytes(keyText);
  schedule_.reset(new (std::nothrow) Schedule);
  if (!schedule_) return;
  // An empty key still needs one readable byte behind the pointer.
  static const unsigned char kNoKey[1] = {0};
  BF_set_key(&schedule_->key, static_cast<int>(bytes.size()),
             bytes.empty() ? kNoKey : reinterpret_cast<const unsigned char*>(bytes.data()));
}

SealKey::~SealKey() = default;

namespace {

bool Transform(const BF_KEY* schedule, const std::string& iv, unsigned char* buffer, std::size_t length,
               int direction) {
  if (schedule == nullptr || buffer == nullptr || length == 0 || iv.size() != kIvSize) return false;
  unsigned char feedback[kIvSize];
  std::memcpy(feedback, iv.data(), kIvSize);
  int position = 0;
  // BF_cfb64_encrypt counts in long, 32 bits on Windows; the register and
  // position carry the stream on from one piece to the next.
  while (length > 0) {
    const std::size_t piece = length < static_cast<std::size_t>(LONG_MAX) ? length : LONG_MAX;
    BF_cfb64_encrypt(buffer, buffer, static_cast<long>(piece), schedule, feedback, &position, direction);
    buffer += piece;
    length -= piece;
  }
  OPENSSL_cleanse(feedback, sizeof feedback);
  return true;
}

}  // namespace

bool SealKey::Encrypt(unsigned char* buffer, std::size_t length) const {
  return Transform(schedule_ ? &schedule_->key : nullptr, params_.iv, buffer, length, BF_ENCRYPT);
}

bool SealKey::Decrypt(unsigned char* buffer, std::size_t length) const {
  return Transform(schedule_ ? &schedule_->key : nullptr, params_.iv, buffer, length, BF_DECRYPT);
}

SealKeys::SealKeys(SealParams params) : params_(std::move(params)) {}

SealKeys::~SealKeys() {
  while (!keys_.empty()) {
    auto node = keys_.extract(keys_.begin());
    node.mapped().reset();
    Wipe(node.key());
  }
}

const SealKey* SealKeys::For(std::string_view keyText, std::unique_ptr<SealKey>& scratch) {
  const std::string_view bytes = KeyBytes(keyText);
  const auto found = keys_.find(bytes);
  if (found != keys_.end()) return found->second.get();
  scratch.reset(new (std::nothrow) SealKey(bytes, params_));
  if (!scratch || !scratch->Valid()) return nullptr;
  try {
    auto kept = keys_.emplace(std::string(bytes), std::move(scratch));
    return kept.first->second.get();
  } catch (const std::bad_alloc&) {
    // emplace left the key with scratch, or it went with the failed node:
    // made again for this use alone.
    if (!scratch) scratch.reset(new (std::nothrow) SealKey(bytes, params_));
    return scratch && scratch->Valid() ? scratch.get() : nullptr;
  }
}

std::string SealKeys::Seal(const std::string& plaintext, std::string_view keyText) {
  std::unique_ptr<SealKey> scratch;
  const SealKey* key = For(keyText, scratch);
  return key == nullptr ? std::string() : SealText(plaintext, *key);
}

std::string SealKeys::Open(const std::string& sealed, std::string_view keyText) {
  std::unique_ptr<SealKey> scratch;
  const SealKey* key = For(keyText, scratch);
  return key == nullptr ? std::string() : OpenText(sealed, *key);
}

bool BlowfishEncrypt(unsigned char* buffer, std::size_t length, const char* keyText, const std::string& iv) {
  return TransformOnce(buffer, length, keyText, iv, true);
}

bool BlowfishDecrypt(unsigned char* buffer, std::size_t length, const char* keyText, const std::string& iv) {
  return TransformOnce(buffer, length, keyText, iv, false);
}

}  // namespace Vurn::Codec
