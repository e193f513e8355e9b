// Standard base64 (RFC 4648 alphabet, '=' padding, never a line break), as
// used by the sealed text, the envelope and the string table.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace Vurn::Codec {

enum Base64Status : int {
  kBase64Ok = 0,
  kBase64NullArgument = 1,
  kBase64BufferTooSmall = 2,
  kBase64IncompleteGroup = 3,
};

// Writes the encoding of length bytes and a NUL into out. *capacity holds the
// size of out; on success it becomes the number of characters written, NUL
// not counted. Needs ((length + 2) / 3) * 4 + 1 bytes, else nothing is written.
int Base64Encode(const unsigned char* data, std::size_t length, char* out, std::size_t* capacity);

// Decodes length characters into out, skipping every character outside the
// alphabet (spaces, line breaks, stray bytes). A '=' counts as digit 0 and
// cuts one byte off the yield of its own group and of every later group, so
// "QQ==QUJD" gives two bytes: stored values depend on that. On success
// *capacity becomes the number of bytes written. On kBase64BufferTooSmall or
// kBase64IncompleteGroup the complete groups before stay in out and *capacity
// is unchanged. Never writes more than *capacity bytes.
int Base64Decode(const char* text, std::size_t length, unsigned char* out, std::size_t* capacity);

// Owns the buffer of the last successful Decode or Encode, at most one.
class CBase64Buffer {
 public:
  CBase64Buffer() = default;
  CBase64Buffer(const CBase64Buffer&) = delete;
  CBase64Buffer& operator=(const CBase64Buffer&) = delete;
  ~CBase64Buffer();

  // Decodes length characters of text. On success returns the owned buffer,
  // sets *length to the decoded byte count and guarantees a zero byte right
  // after the data, so decoded text reads as a NUL-terminated string. On any
  // failure returns null, owns nothing and leaves *length unchanged.
  unsigned char* Decode(const char* text, std::size_t* length);

  // The encoding of length bytes; empty for null data, zero length or a
  // failed allocation.
  std::string Encode(const unsigned char* data, std::size_t length);

  void Release();

 private:
  std::unique_ptr<unsigned char[]> buffer_;
};

}  // namespace Vurn::Codec
