// Sealed texts and envelopes of any content under any key.
#include <cstring>

#include "codec/seal_key.h"
#include "codec/sealed_text.h"
#include "codec/vurn_string.h"
#include "fuzz_input.h"
#include "settings/built_in_seal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::uint8_t mode = in.Byte();
  const std::string key = in.Piece();
  const std::string text = in.Rest();
  if (mode & 1) {
    Vurn::Settings::OpenText(text, key);
    Vurn::Settings::OpenText(text.c_str(), key.c_str());
  } else {
    Vurn::Settings::BuiltInEnvelope().Open(text, key);
  }
  if (mode & 2) {
    // What is sealed opens again to the text up to its first NUL.
    const std::string opened =
        Vurn::Settings::BuiltInEnvelope().Open(Vurn::Settings::BuiltInEnvelope().Seal(text, key, mode), key);
    if (opened != text.substr(0, std::strlen(text.c_str()))) __builtin_trap();
  }
  return 0;
}
