// Settings files of any content.
#include "fuzz_input.h"
#include "vurn_report_opener.h"

// A parsed result must have fields of exactly 4, 8, 4 and 7 bytes, and a refused text must leave a
// message in error.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  auto parsed = Vurn::Server::ParseServerSettings(std::string(reinterpret_cast<const char*>(data), size), &error);
  if (parsed && (parsed->sealMarker.size() != 4 || parsed->sealIv.size() != 8 || parsed->hostKey.size() != 4 ||
                 parsed->reportKey.size() != 7)) {
    __builtin_trap();
  }
  if (!parsed && error.empty()) __builtin_trap();
  return 0;
}
