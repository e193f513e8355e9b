// The constants a sealed text is made and opened with. The library uses the
// built-in ones (settings/built_in_seal.h); the server side opens reports
// with those of a settings file.
#pragma once

#include <string>

namespace Vurn::Codec {

struct SealParams {
  std::string marker;  // 4 bytes, put before every plaintext and checked on opening
  std::string iv;      // 8 bytes, the cipher-feedback start value
};

}  // namespace Vurn::Codec
