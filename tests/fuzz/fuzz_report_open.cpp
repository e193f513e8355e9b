// The server's report opener: reports come from stations that are not
// trusted. Half the inputs are opened as they are; the other half are sealed
// first, so that the field parser behind the seal sees any plaintext.
#include <algorithm>

#include "codec/sealed_text.h"
#include "settings/settings.h"
#include "fuzz_input.h"
#include "server/built_in_settings.h"
#include "settings/built_in_seal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Vurn::Server::ReportOpener opener(Vurn::Server::BuiltInSettings());
  FuzzInput in(data, size);
  const std::uint8_t mode = in.Byte();
  std::string text = in.Rest();
  if (mode & 1) {
    if (mode & 2) {
      // A host record inside field 60.
      const std::size_t cut = text.find('\x01');
      if (cut != std::string::npos) {
        text = text.substr(0, cut) + "60=" + Vurn::Settings::SealText(text.substr(cut + 1), Vurn::Settings::HostKey());
      }
    }
    text = Vurn::Settings::SealText(text, Vurn::Settings::ReportKey());
    std::replace(text.begin(), text.end(), '/', ';');
  }
  const Vurn::Server::OpenedReport opened = opener.Open(text);
  // Whatever opened is consistent with its status.
  const bool whole = opened.status == Vurn::Server::OpenStatus::kOpened ||
                     opened.status == Vurn::Server::OpenStatus::kCheckFailed;
  if (whole != !opened.hostRecord.empty()) __builtin_trap();
  Vurn::Server::ReportToJson(opened, Vurn::Server::JsonOptions{1251, (mode & 4) != 0});
  Vurn::Server::Fields record;
  Vurn::Server::ParseHostRecordText(in.Rest(), &record, nullptr);
  return 0;
}
