// The server's report opener: reports come from stations that are not
// trusted. Half the inputs are opened as they are; the other half are sealed
// first, so that the field parser behind the seal sees any plaintext.
#include <algorithm>

#include "codec/sealed_text.h"
#include "codec/settings.h"
#include "fuzz_input.h"
#include "server/report_opener.h"
#include "server/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Vurn::Server::SettingsValues settings = Vurn::Server::BuiltInSettings();
  FuzzInput in(data, size);
  const std::uint8_t mode = in.Byte();
  std::string text = in.Rest();
  if (mode & 1) {
    if (mode & 2) {
      // A host record inside field 60.
      const std::size_t cut = text.find('\x01');
      if (cut != std::string::npos) {
        text = text.substr(0, cut) + "60=" + Vurn::SealText(text.substr(cut + 1), Vurn::Settings::HostKey());
      }
    }
    text = Vurn::SealText(text, Vurn::Settings::ReportKey());
    std::replace(text.begin(), text.end(), '/', ';');
  }
  std::string error;
  auto opened = Vurn::Server::OpenReport(text, settings, &error);
  if (opened) {
    Vurn::Server::ReportToJson(*opened);
  } else if (error.empty()) {
    __builtin_trap();
  }
  Vurn::Server::ParseHostRecordText(in.Rest());
  return 0;
}
