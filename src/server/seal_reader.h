// Opens sealed texts under one key whose Blowfish schedule is made once.
// Strict where the station's own sealing is exact: only the one base64 text
// the station writes for its bytes (its alphabet, its padding, zero bits
// after the last byte), a marker, and one NUL that ends the block, so that a
// cut text and a text with anything added are told apart from a sealed one,
// and no two texts open to the same report.
#pragma once

#include <cstddef>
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
  // marker: 4 bytes; iv: 8 bytes; key: the key text, 1 to ReportOpener::kMaxKeyBytes bytes.
  SealReader(std::string_view key, std::string_view marker, std::string_view iv);
  ~SealReader();
  SealReader(const SealReader&) = delete;
  SealReader& operator=(const SealReader&) = delete;

  // semicolonIsSlash: the text is a report, which writes the 64th digit as
  // ';' where a host record writes '/'; each alphabet refuses the other's.
  // On kOpened *plain views the plaintext (up to the NUL) inside *buffer.
  SealOutcome Open(std::string_view sealed, bool semicolonIsSlash, std::string* buffer,
                   std::string_view* plain) const;

 private:
  struct Schedule;
  std::unique_ptr<Schedule> schedule_;
  unsigned char marker_[4];
  unsigned char iv_[8];
};

}  // namespace Vurn::Server
