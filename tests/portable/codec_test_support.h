// Byte helpers and independent codecs (libcrypto's base64, zlib's inflate)
// for the codec tests.
#pragma once

#include <openssl/evp.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace CodecTest {

// Takes two digits a step, so an odd last digit is dropped: "4A5" gives the single byte 0x4A. A
// pair that does not begin like a number makes std::stoi throw, which fails the test.
inline std::string FromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

inline std::string ToHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, because a negative char shifted right would index before the digit table.
  for (unsigned char b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

// The pointer borrows the string's storage: it is valid only while that string lives unchanged.
inline const unsigned char* Bytes(const std::string& text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// The standard fixes the output of mt19937, so a seed gives the same bytes on each run and a
// failure can be repeated.
inline std::string RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::string out(size, '\0');
  for (auto& c : out) c = static_cast<char>(generator() & 0xFF);
  return out;
}

// Base64 through libcrypto, a route that shares no code with ours.
inline std::string ReferenceBase64Encode(const std::string& bytes) {
  // Four characters for each started group of three bytes, plus the NUL that EVP_EncodeBlock
  // writes: 4 bytes need 4 * 2 + 1 = 9. The returned count leaves the NUL out, so the resize drops
  // it.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), Bytes(bytes),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Plain (unbroken, padded) base64 only.
inline std::string ReferenceBase64Decode(const std::string& text) {
  std::string out(3 * (text.size() / 4) + 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&out[0]), Bytes(text),
                                static_cast<int>(text.size()));
  if (n < 0) return std::string();
  std::size_t size = static_cast<std::size_t>(n);
  // EVP_DecodeBlock counts padding as zero bytes. "QQ==" reports 3, and its two "=" bring the size
  // down to 1.
  for (std::size_t i = text.size(); i > 0 && text[i - 1] == '=' && size > 0; --i) --size;
  out.resize(size);
  return out;
}

// zlib's streaming inflate, not uncompress; empty on any error.
inline std::string ReferenceInflate(const std::string& stream) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::string();
  z.next_in = const_cast<Bytef*>(Bytes(stream));
  z.avail_in = static_cast<uInt>(stream.size());
  std::string out;
  unsigned char chunk[256];
  int status = Z_OK;
  // Z_OK means there may be more to do. A stream cut short ends the loop as well, since inflate
  // reports Z_BUF_ERROR once it can make no progress.
  while (status == Z_OK) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    status = inflate(&z, Z_NO_FLUSH);
    out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - z.avail_out);
  }
  inflateEnd(&z);
  return status == Z_STREAM_END ? out : std::string();
}

inline std::string ReferenceDeflate(const std::string& text, int level) {
  // Capacity on the way in, true length on the way out, hence the second resize.
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(&out[0]), &size, Bytes(text),
                static_cast<uLong>(text.size()), level) != Z_OK)
    return std::string();
  out.resize(size);
  return out;
}

}  // namespace CodecTest
