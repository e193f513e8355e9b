// OpenSSL 3 marks the low-level Blowfish calls deprecated; they are the
// calls whose output the station makes, so they stay.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "server/seal_reader.h"

#include <openssl/blowfish.h>
#include <openssl/crypto.h>

#include <array>
#include <cstring>

namespace Vurn::Server {
namespace {

constexpr unsigned char kNoDigit = 0xFF;

// The digit values of one alphabet: the report writes the 64th digit as
// ';', its host record as '/'. Neither alphabet holds the other's.
constexpr std::array<unsigned char, 256> BuildDigits(char sixtyFourth) {
  std::array<unsigned char, 256> d{};
  for (auto& v : d) v = kNoDigit;
  for (int i = 0; i < 26; ++i) {
    d['A' + i] = static_cast<unsigned char>(i);
    d['a' + i] = static_cast<unsigned char>(26 + i);
  }
  for (int i = 0; i < 10; ++i) d['0' + i] = static_cast<unsigned char>(52 + i);
  d['+'] = 62;
  d[static_cast<unsigned char>(sixtyFourth)] = 63;
  return d;
}
constexpr std::array<unsigned char, 256> kReportDigits = BuildDigits(';');
constexpr std::array<unsigned char, 256> kRecordDigits = BuildDigits('/');

}  // namespace

struct SealReader::Schedule {
  BF_KEY key;
};

SealReader::SealReader(std::string_view key, std::string_view marker, std::string_view iv)
    : schedule_(new Schedule) {
  // The opener refuses keys outside 1 to kMaxKeyBytes before it gets here.
  static const unsigned char kNoKey[1] = {0};
  BF_set_key(&schedule_->key, static_cast<int>(key.size()),
             key.empty() ? kNoKey : reinterpret_cast<const unsigned char*>(key.data()));
  std::memcpy(marker_, marker.data(), sizeof marker_);
  std::memcpy(iv_, iv.data(), sizeof iv_);
}

SealReader::~SealReader() { OPENSSL_cleanse(&schedule_->key, sizeof schedule_->key); }

SealOutcome SealReader::Open(std::string_view sealed, bool semicolonIsSlash, std::string* buffer,
                             std::string_view* plain) const {
  const std::array<unsigned char, 256>& digits = semicolonIsSlash ? kReportDigits : kRecordDigits;
  const std::size_t n = sealed.size();
  const unsigned char* text = reinterpret_cast<const unsigned char*>(sealed.data());
  // Padding: one '=' as a group's 4th character, or two as its 3rd and 4th,
  // at the very end (a cut text may end in the first of two).
  std::size_t pads = 0;
  while (pads < n && pads < 3 && text[n - 1 - pads] == '=') ++pads;
  const std::size_t firstPad = (n - pads) % 4;
  if (pads > 2 || (pads == 1 && firstPad < 2) || (pads == 2 && firstPad != 2)) return SealOutcome::kNotSealed;
  for (std::size_t i = 0; i < n - pads; ++i) {
    if (digits[text[i]] == kNoDigit) return SealOutcome::kNotSealed;
  }
  const std::size_t whole = n - n % 4;  // characters of complete groups
  // The station's encoder leaves the bits after the last byte zero: a text
  // with other bits there opens to the same bytes, and is not its text.
  if (n % 4 == 0 && pads == 1 && (digits[text[n - 2]] & 0x03) != 0) return SealOutcome::kNotSealed;
  if (n % 4 == 0 && pads == 2 && (digits[text[n - 3]] & 0x0F) != 0) return SealOutcome::kNotSealed;

  // A cut text keeps its complete groups: enough to tell a cut report (its
  // marker matches) from something else.
  const std::size_t length = whole / 4 * 3 - (n % 4 == 0 ? pads : 0);
  if (length < sizeof marker_) return SealOutcome::kNotSealed;
  buffer->resize(whole / 4 * 3);
  unsigned char* block = reinterpret_cast<unsigned char*>(buffer->data());
  for (std::size_t i = 0, o = 0; i < whole; i += 4, o += 3) {
    // The bytes a '=' stands in for lie past the length and are never read.
    const std::uint32_t v = static_cast<std::uint32_t>(digits[text[i]]) << 18 |
                            static_cast<std::uint32_t>(digits[text[i + 1]]) << 12 |
                            static_cast<std::uint32_t>(digits[text[i + 2]] & 0x3F) << 6 |
                            (digits[text[i + 3]] & 0x3F);
    block[o] = static_cast<unsigned char>(v >> 16);
    block[o + 1] = static_cast<unsigned char>(v >> 8);
    block[o + 2] = static_cast<unsigned char>(v);
  }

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
