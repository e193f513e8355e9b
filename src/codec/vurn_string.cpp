#include "codec/vurn_string.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <random>

#include "codec/base64.h"
#include "codec/checksum.h"
#include "codec/compression.h"
#include "codec/sealed_text.h"

namespace Vurn::Codec {
namespace {

constexpr std::size_t kSaltSize = 8;
// Salt plus the shortest sealed text that can still hold a plaintext.
constexpr std::size_t kShortestMiddle = 12;
constexpr std::size_t kShortestCompressed = 8;

// Text up to its first NUL byte.
std::string UpToNul(const std::string& text) { return std::string(text.c_str()); }

std::string SealWithSalt(const std::string& salt, const std::string& plaintext,
                         const std::string& keySuffix, const SealParams& params) {
  const std::string sealed = SealText(UpToNul(plaintext), salt + UpToNul(keySuffix), params);
  if (sealed.empty()) return std::string();
  const std::string middle = salt + sealed;

  std::size_t capacity = 0;
  if (!CompressBuffer(nullptr, middle.size(), nullptr, &capacity)) return std::string();
  std::unique_ptr<unsigned char[]> compressed(new (std::nothrow) unsigned char[capacity]());
  if (!compressed) return std::string();
  // zlib stops at the capacity: output that would not fit is a failure.
  if (!CompressBuffer(reinterpret_cast<const unsigned char*>(middle.data()), middle.size(),
                      compressed.get(), &capacity))
    return std::string();

  CBase64Buffer base64;
  return base64.Encode(compressed.get(), capacity);
}

}  // namespace

std::string MakeSalt(std::uint32_t seconds) {
  // A fresh generator each time: the salt depends on the second alone.
  std::mt19937 generator(seconds);
  return FormatHex32(static_cast<std::uint32_t>(generator()));
}

CVurnString::CVurnString(SealParams params) : params_(std::move(params)) {}

CVurnString::~CVurnString() = default;

std::string CVurnString::Seal(const std::string& plaintext, const std::string& keySuffix,
                              std::uint32_t seconds, const SealParams& params) const {
  return SealWithSalt(MakeSalt(seconds), plaintext, keySuffix, params);
}

std::string CVurnString::Seal(const std::string& plaintext, const std::string& keySuffix,
                              std::uint32_t seconds) const {
  return Seal(plaintext, keySuffix, seconds, params_);
}

std::string CVurnString::Open(const std::string& envelope, const std::string& keySuffix,
                              const SealParams& params) const {
  if (envelope.empty()) return std::string();
  CBase64Buffer base64;
  std::size_t length = envelope.size();
  const unsigned char* compressed = base64.Decode(envelope.data(), &length);
  if (compressed == nullptr || length <= kShortestCompressed) return std::string();

  // A middle text longer than twice its compressed form does not open. That
  // also bounds what a forged envelope can make this allocate.
  if (length > std::numeric_limits<std::size_t>::max() / 2) return std::string();
  std::size_t capacity = 2 * length;
  std::unique_ptr<unsigned char[]> middle(new (std::nothrow) unsigned char[capacity]());
  if (!middle) return std::string();
  if (!UncompressBuffer(compressed, length, middle.get(), &capacity)) return std::string();

  const unsigned char* begin = middle.get();
  const std::string text(reinterpret_cast<const char*>(begin),
                         static_cast<std::size_t>(std::find(begin, begin + capacity, 0) - begin));
  if (text.size() <= kShortestMiddle) return std::string();

  // The salt is taken as it stands; it need not be hexadecimal.
  const std::string key = text.substr(0, kSaltSize) + UpToNul(keySuffix);
  return OpenText(text.substr(kSaltSize), key, params);
}

std::string CVurnString::Open(const std::string& envelope, const std::string& keySuffix) const {
  return Open(envelope, keySuffix, params_);
}

}  // namespace Vurn::Codec
