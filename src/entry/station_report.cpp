#include "entry/station_report.h"

#include <cstdint>
#include <memory>

#include "codec/checksum.h"
#include "codec/settings.h"
#include "codec/string_table.h"
#include "codec/string_table_index.h"
#include "entry/report.h"
#include "entry/run_options.h"
#include "genes/dna.h"
#include "genes/pair_text.h"
#include "hardware/vurn_hardware.h"
#include "request/request_context.h"

namespace Vurn {
namespace {
const char kMode[] = "duz";
}

std::string BuildRequestFields(const std::string& first, const std::string& joined) {
  if (joined.empty()) return std::string();
  const std::int32_t crc = static_cast<std::int32_t>(Crc32OfString(joined, 0xFFFFFFFFu));
  std::string fields = PairText("6", std::to_string(crc));
  fields += PairText("7", "0");
  fields += PairText("8", first);
  fields += PairText("32", "0");
  return fields;
}

std::string BuildStationReport(const std::string& first, std::string joined) {
  // Everything the call asks the station is asked once; nothing of it
  // outlives the call.
  const Request::CallScope call;
  std::shared_ptr<IVurnHardware> facade = std::make_shared<CVurnHardware>();
  std::string runOptions;
  {
    std::string password = Settings::DnaPassword();
    runOptions = BuildRunOptions(password.c_str(), kMode, nullptr, nullptr, 0);
    password.assign(password.size(), '\0');
  }
  const std::string requestFields = BuildRequestFields(first, joined);
  const std::string dnaText = BuildDnaText(facade.get(), runOptions, kMode, requestFields);
  const std::string password = ReadSealedOption(runOptions, StringTableEntry(Table::kVurn11));
  const std::string text16 = ReadSealedOption(runOptions, StringTableEntry(Table::kVurn16));
  std::string report = AssembleReport(password, dnaText, std::string(), -1, text16, true);
  const std::size_t cut = report.find(".htm");
  if (cut != std::string::npos) report.erase(cut);
  return report;
}

}  // namespace Vurn
