// OpenSSL 3 marks the low-level Blowfish calls deprecated; they are the
// calls whose output the station makes, so they stay.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "server/seal_reader.h"

#include <openssl/blowfish.h>
#include <openssl/crypto.h>

#include <cstring>

#include "codec/base64.h"

namespace Vurn::Server {
namespace {

constexpr int kMaxKeyBytes = (BF_ROUNDS + 2) * 4;  // BF_set_key ignores the rest

bool IsDigit64(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

struct SealReader::Schedule {
  BF_KEY key;
};

SealReader::SealReader(std::string_view key, std::string_view marker, std::string_view iv)
    : schedule_(new Schedule) {
  const int length = key.size() < static_cast<std::size_t>(kMaxKeyBytes) ? static_cast<int>(key.size()) : kMaxKeyBytes;
  static const unsigned char kNoKey[1] = {0};
  BF_set_key(&schedule_->key, length,
             length > 0 ? reinterpret_cast<const unsigned char*>(key.data()) : kNoKey);
  std::memcpy(marker_, marker.data(), sizeof marker_);
  std::memcpy(iv_, iv.data(), sizeof iv_);
}

SealReader::~SealReader() { OPENSSL_cleanse(&schedule_->key, sizeof schedule_->key); }

SealOutcome SealReader::Open(std::string_view sealed, bool semicolonIsSlash, std::string* work,
                             std::string* buffer, std::string_view* plain) const {
  const std::size_t n = sealed.size();
  const std::size_t whole = n - n % 4;  // characters of complete groups
  work->resize(n);
  char* text = work->data();
  if (semicolonIsSlash) {
    for (std::size_t i = 0; i < n; ++i) text[i] = sealed[i] == ';' ? '/' : sealed[i];
  } else {
    std::memcpy(text, sealed.data(), n);
  }
  // Padding only at the very end: "x=" or "==" (of a cut text, its last part).
  std::size_t pads = 0;
  while (pads < 2 && pads < n && text[n - 1 - pads] == '=') ++pads;
  for (std::size_t i = whole; i < n - pads; ++i) {
    if (!IsDigit64(static_cast<unsigned char>(text[i]))) return SealOutcome::kNotSealed;
  }

  // A cut text keeps its complete groups: enough to tell a cut report (its
  // marker matches) from something else. The decoder skips what is no digit
  // and counts a '=' anywhere: either way fewer bytes come out than the
  // length promises, which is how any such character is found.
  const std::size_t padsInWhole = pads > n % 4 ? pads - n % 4 : 0;
  const std::size_t expected = whole / 4 * 3 - padsInWhole;
  std::size_t length = whole / 4 * 3 + 1;
  buffer->resize(length);
  unsigned char* block = reinterpret_cast<unsigned char*>(buffer->data());
  if (Base64Decode(text, whole, block, &length) != kBase64Ok || length != expected) return SealOutcome::kNotSealed;
  if (length < sizeof marker_) return SealOutcome::kNotSealed;

  unsigned char feedback[8];
  std::memcpy(feedback, iv_, sizeof feedback);
  int position = 0;
  BF_cfb64_encrypt(block, block, static_cast<long>(length), &schedule_->key, feedback, &position, BF_DECRYPT);
  if (std::memcmp(block, marker_, sizeof marker_) != 0) return SealOutcome::kNotSealed;

  const void* nul = std::memchr(block + sizeof marker_, 0, length - sizeof marker_);
  if (nul == nullptr) return SealOutcome::kCutShort;
  // The station's block ends with its one NUL: anything after it was added.
  const std::size_t end = static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - block);
  if (end != length - 1 || whole != n) return SealOutcome::kNotSealed;
  *plain = std::string_view(buffer->data() + sizeof marker_, end - sizeof marker_);
  return SealOutcome::kOpened;
}

}  // namespace Vurn::Server
