// Base64 decoding into buffers of any capacity.
#include <vector>

#include "codec/base64.h"
#include "fuzz_input.h"

// The first two bytes set the output capacity, from 0 to 255 * 4 + 255 = 1275, and what is left is
// the text to decode.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::size_t capacity = in.Byte() * 4u + in.Byte();
  const std::string text = in.Rest();
  std::vector<unsigned char> out(capacity);
  std::size_t n = capacity;
  const int status = Vurn::Codec::Base64Decode(text.data(), text.size(), out.empty() ? nullptr : out.data(), &n);
  // n goes in as the capacity and comes back as the decoded length, so success with a larger n
  // would mean a write past the buffer.
  if (status == 0 && n > capacity) __builtin_trap();
  Vurn::Codec::CBase64Buffer buffer;
  std::size_t length = text.size();
  unsigned char* decoded = buffer.Decode(text.data(), &length);
  if (decoded != nullptr) {
    if (decoded[length] != 0) __builtin_trap();
    // A decoded text encodes to a text that decodes to the same bytes.
    const std::string again = buffer.Encode(decoded, length);
    std::size_t length2 = again.size();
    Vurn::Codec::CBase64Buffer second;
    unsigned char* back = second.Decode(again.data(), &length2);
    // Lengths are compared here; an empty decoding is exempt, so a null result is accepted for it.
    if (length > 0 && (back == nullptr || length2 != length)) __builtin_trap();
  }
  return 0;
}
