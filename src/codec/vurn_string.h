// The sealed envelope: salt + sealed text (under the key salt + key suffix),
// zlib-compressed at level 9, in base64 on one line.
#pragma once

#include <cstdint>
#include <string>

#include "codec/seal_params.h"

namespace Vurn::Codec {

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
