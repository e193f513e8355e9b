// The sealed envelope: salt + sealed text (under the key salt + key suffix),
// zlib-compressed at level 9, in base64 on one line.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "codec/seal_key.h"

namespace Vurn::Codec {

// The salt of an envelope: eight upper-case hexadecimal digits, the first
// output of an MT19937 generator seeded with the given seconds. Every
// envelope sealed within one second gets the same salt.
std::string MakeSalt(std::uint32_t seconds);

// The seconds a salt is made from: the low 32 bits of a time in seconds
// since 1970. The codec reads no clock of its own; its callers pass the time
// of the one clock tests can fix.
inline std::uint32_t SaltSeconds(std::time_t time) {
  return static_cast<std::uint32_t>(static_cast<unsigned long long>(time) & 0xFFFFFFFFull);
}

class CVurnString {
 public:
  // The envelope under the constants given; the forms without their own
  // take these (settings/built_in_seal.h has the built-in ones).
  explicit CVurnString(SealParams params);
  virtual ~CVurnString();

  // The envelope of plaintext up to its first NUL byte, salted with the
  // given second (SaltSeconds of the caller's clock); the key suffix counts
  // up to its first NUL byte. Empty when any step fails. The codec reads no
  // clock: the same arguments give the same envelope.
  std::string Seal(const std::string& plaintext, const std::string& keySuffix,
                   std::uint32_t seconds) const;
  std::string Seal(const std::string& plaintext, const std::string& keySuffix,
                   std::uint32_t seconds, const SealParams& params) const;

  // The plaintext, or empty when the envelope does not decode, inflate or
  // open under the key suffix.
  std::string Open(const std::string& envelope, const std::string& keySuffix) const;
  std::string Open(const std::string& envelope, const std::string& keySuffix,
                   const SealParams& params) const;

 private:
  SealParams params_;
};

}  // namespace Vurn::Codec
