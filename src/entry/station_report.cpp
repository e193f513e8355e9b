#include "entry/station_report.h"

#include <cstdint>
#include <memory>

#include "codec/checksum.h"
#include "settings/settings.h"
#include "codec/string_table.h"
#include "codec/string_table_index.h"
#include "entry/report.h"
#include "entry/run_options.h"
#include "genes/dna.h"
#include "genes/gene_catalogue.h"
#include "genes/pair_text.h"
#include "options/option_list.h"
#include "genes/station_call.h"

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
  StationCall call;
  // The run options, the DNA and the request fields are read back within
  // this call, so each is used as the text it would open to, never sealed:
  // the report is the same as if each had been sealed and opened again.
  std::unique_ptr<QV::Util::COptionList> runOptions;
  {
    std::string password = Settings::DnaPassword();
    std::string text = RunOptionsText(password.c_str(), kMode, nullptr, nullptr, 0);
    runOptions = std::make_unique<QV::Util::COptionList>(text.c_str(), "|", "\n");
    password.assign(password.size(), '\0');
    text.assign(text.size(), '\0');
  }
  Dna dna(&call, *runOptions, kMode, BuildRequestFields(first, joined));
  dna.AddGenes(GeneCatalogue());
  const std::string password = runOptions->GetFirst(StringTableEntry(Table::kVurn11));
  const std::string text16 = runOptions->GetFirst(StringTableEntry(Table::kVurn16));
  std::string report = AssembleReportFromText(call, password, dna.Text(), dna.RequestFields(), std::string(), -1, text16, true);
  const std::size_t cut = report.find(".htm");
  if (cut != std::string::npos) report.erase(cut);
  return report;
}

}  // namespace Vurn
