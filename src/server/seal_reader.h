// Opens sealed texts under one key whose Blowfish schedule is made once.
// Strict where the station's own sealing is exact: only base64 of the
// standard alphabet with its padding, a marker, and one NUL that ends the
// block, so that a cut text and a text with anything added are told apart
// from a sealed one.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace Vurn::Server {

enum class SealOutcome {
  kOpened,
  kNotSealed,  // not base64, too short, the marker differs, or text after the end
  kCutShort,   // the marker matches but the block has no terminating NUL
};

class SealReader {
 public:
  // marker: 4 bytes; iv: 8 bytes; key: the key text (its first 72 bytes count).
  SealReader(std::string_view key, std::string_view marker, std::string_view iv);
  ~SealReader();
  SealReader(const SealReader&) = delete;
  SealReader& operator=(const SealReader&) = delete;

  // semicolonIsSlash: the report writes the digit '/' as ';' (both are read).
  // On kOpened *plain views the plaintext (up to the NUL) inside *buffer;
  // *work is scratch.
  SealOutcome Open(std::string_view sealed, bool semicolonIsSlash, std::string* work, std::string* buffer,
                   std::string_view* plain) const;

 private:
  struct Schedule;
  std::unique_ptr<Schedule> schedule_;
  unsigned char marker_[4];
  unsigned char iv_[8];
};

}  // namespace Vurn::Server
