/*
 * Sealing lays marker, text and zero padding in one block, encrypts it in place and encodes it;
 * opening runs the same steps backwards and checks the marker before it returns any text. The
 * forms that take a text key build a SealKey and hand over to the SealKey forms, which do the
 * work.
 */
#include "codec/sealed_text.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "codec/base64.h"
#include "codec/seal_key.h"

namespace Vurn::Codec {
namespace {

constexpr std::size_t kMarkerSize = 4;
// The marker plus at least one zero byte, which always ends the block.
constexpr std::size_t kOverhead = kMarkerSize + 1;

}  // namespace

std::string SealText(const std::string& plaintext, const SealKey& key) {
  const SealParams& params = key.Params();
  // The copy below reads exactly four bytes from the marker, so a shorter one would be read past
  // its end.
  if (params.marker.size() != kMarkerSize) return std::string();
  const std::size_t size = plaintext.size() + kOverhead;
  // A sum below the overhead means that the addition wrapped around.
  if (size < kOverhead) return std::string();
  // The trailing () zeroes the block, which supplies the padding. A 5-byte text with a NUL at
  // index 2 gives 10 bytes: 4 of marker, 2 of text and 4 zeros.
  std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[size]());
  if (!block) return std::string();

  std::memcpy(block.get(), params.marker.data(), kMarkerSize);
  const std::size_t kept = std::strlen(plaintext.c_str());  // up to the first NUL
  std::memcpy(block.get() + kMarkerSize, plaintext.data(), kept);

  if (!key.Encrypt(block.get(), size)) return std::string();
  CBase64Buffer base64;
  return base64.Encode(block.get(), size);
}

std::string SealText(const std::string& plaintext, const std::string& key, const SealParams& params) {
  if (params.marker.size() != kMarkerSize) return std::string();
  return SealText(plaintext, SealKey(key, params));
}

std::string OpenText(const std::string& sealed, const SealKey& key) {
  const SealParams& params = key.Params();
  if (params.marker.size() != kMarkerSize) return std::string();
  CBase64Buffer base64;
  std::size_t length = sealed.size();
  unsigned char* block = base64.Decode(sealed.data(), &length);
  // Exactly 5 bytes is a sealed empty text, whose answer is the empty string anyway.
  if (block == nullptr || length <= kOverhead) return std::string();
  if (!key.Decrypt(block, length)) return std::string();
  if (std::memcmp(block, params.marker.data(), kMarkerSize) != 0) return std::string();

  // Bounded by the decoded length: a forged text need not hold a zero byte.
  const unsigned char* begin = block + kMarkerSize;
  // With 10 decoded bytes, 6 are searched; without a zero among them, all 6 are returned.
  const unsigned char* end = std::find(begin, begin + (length - kMarkerSize), 0);
  return std::string(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
}

std::string OpenText(const std::string& sealed, const std::string& key, const SealParams& params) {
  if (params.marker.size() != kMarkerSize) return std::string();
  return OpenText(sealed, SealKey(key, params));
}

std::string OpenText(const char* sealed, const char* key, const SealParams& params) {
  // Must come before the conversions, as a std::string cannot be made from null.
  if (sealed == nullptr || key == nullptr) return std::string();
  return OpenText(std::string(sealed), std::string(key), params);
}


}  // namespace Vurn::Codec
