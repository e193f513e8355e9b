#include "codec/base64.h"

#include <array>
#include <cstdint>
#include <limits>
#include <new>

namespace Vurn::Codec {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr unsigned char kPad = 0xFE;
constexpr unsigned char kSkip = 0xFF;

constexpr std::array<unsigned char, 256> BuildDecodeTable() {
  std::array<unsigned char, 256> table{};
  for (auto& entry : table) entry = kSkip;
  for (unsigned char digit = 0; digit < 64; ++digit)
    table[static_cast<unsigned char>(kAlphabet[digit])] = digit;
  table[static_cast<unsigned char>('=')] = kPad;
  return table;
}

constexpr std::array<unsigned char, 256> kDecodeTable = BuildDecodeTable();

// ((length + 2) / 3) * 4 + 1, or 0 when that does not fit in size_t.
std::size_t EncodedSize(std::size_t length) {
  const std::size_t groups = length / 3 + (length % 3 != 0 ? 1 : 0);
  if (groups > (std::numeric_limits<std::size_t>::max() - 1) / 4) return 0;
  return groups * 4 + 1;
}

}  // namespace

int Base64Encode(const unsigned char* data, std::size_t length, char* out, std::size_t* capacity) {
  if (data == nullptr || out == nullptr || capacity == nullptr) return kBase64NullArgument;
  const std::size_t needed = EncodedSize(length);
  if (needed == 0 || *capacity < needed) return kBase64BufferTooSmall;

  std::size_t pos = 0;
  std::size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    const unsigned a = data[i], b = data[i + 1], c = data[i + 2];
    out[pos++] = kAlphabet[a >> 2];
    out[pos++] = kAlphabet[((a & 3u) << 4) | (b >> 4)];
    out[pos++] = kAlphabet[((b & 15u) << 2) | (c >> 6)];
    out[pos++] = kAlphabet[c & 63u];
  }
  if (length - i == 1) {
    const unsigned a = data[i];
    out[pos++] = kAlphabet[a >> 2];
    out[pos++] = kAlphabet[(a & 3u) << 4];
    out[pos++] = '=';
    out[pos++] = '=';
  } else if (length - i == 2) {
    const unsigned a = data[i], b = data[i + 1];
    out[pos++] = kAlphabet[a >> 2];
    out[pos++] = kAlphabet[((a & 3u) << 4) | (b >> 4)];
    out[pos++] = kAlphabet[(b & 15u) << 2];
    out[pos++] = '=';
  }
  out[pos] = '\0';
  *capacity = pos;
  return kBase64Ok;
}

int Base64Decode(const char* text, std::size_t length, unsigned char* out, std::size_t* capacity) {
  if (text == nullptr || out == nullptr || capacity == nullptr) return kBase64NullArgument;

  std::uint32_t accumulator = 0;
  int digits = 0;
  // Bytes a complete group yields. It is never reset: a '=' lowers it for
  // every later group as well. Any yield of 1 or less writes one byte, so it
  // is held at 0 at the bottom rather than counting down without end.
  int yield = 3;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char digit = kDecodeTable[static_cast<unsigned char>(text[i])];
    if (digit == kSkip) continue;
    if (digit == kPad) {
      digit = 0;
      if (yield > 0) --yield;
    }
    accumulator = (accumulator << 6) | digit;
    if (++digits < 4) continue;

    const std::size_t bytes = yield > 1 ? static_cast<std::size_t>(yield) : 1;
    if (bytes > *capacity || pos > *capacity - bytes) return kBase64BufferTooSmall;
    out[pos++] = static_cast<unsigned char>(accumulator >> 16);
    if (yield > 1) out[pos++] = static_cast<unsigned char>(accumulator >> 8);
    if (yield > 2) out[pos++] = static_cast<unsigned char>(accumulator);
    accumulator = 0;
    digits = 0;
  }
  if (digits != 0) return kBase64IncompleteGroup;
  *capacity = pos;
  return kBase64Ok;
}

CBase64Buffer::~CBase64Buffer() = default;

void CBase64Buffer::Release() { buffer_.reset(); }

unsigned char* CBase64Buffer::Decode(const char* text, std::size_t* length) {
  if (text == nullptr || length == nullptr) return nullptr;
  // The old buffer goes only after the new one is made: the input may be it.
  if (*length == std::numeric_limits<std::size_t>::max()) {
    Release();
    return nullptr;
  }
  // One byte more than the text: the decoded data is never longer than the
  // text, so the last byte always stays zero.
  std::size_t capacity = *length + 1;
  std::unique_ptr<unsigned char[]> fresh(new (std::nothrow) unsigned char[capacity]());
  if (!fresh || Base64Decode(text, *length, fresh.get(), &capacity) != kBase64Ok) {
    Release();
    return nullptr;
  }
  *length = capacity;
  buffer_ = std::move(fresh);
  return buffer_.get();
}

std::string CBase64Buffer::Encode(const unsigned char* data, std::size_t length) {
  if (data == nullptr || length == 0) return std::string();
  // The old buffer goes only after the new one is made: the input may be it.
  std::size_t capacity = EncodedSize(length);
  std::unique_ptr<unsigned char[]> fresh;
  if (capacity != 0) fresh.reset(new (std::nothrow) unsigned char[capacity]());
  char* out = reinterpret_cast<char*>(fresh.get());
  if (!fresh || Base64Encode(data, length, out, &capacity) != kBase64Ok) {
    Release();
    return std::string();
  }
  buffer_ = std::move(fresh);
  return std::string(out, capacity);
}

}  // namespace Vurn::Codec
