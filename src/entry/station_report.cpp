#include "entry/station_report.h"

#include <cstdint>

#include "codec/checksum.h"
#include "entry/report.h"
#include "entry/run_options.h"
#include "genes/pair_text.h"
#include "genes/station_call.h"
#include "genes/station_facts.h"
#include "settings/settings.h"

namespace Vurn::Entry {
namespace {

// The pipeline's own mode of a call; also the mode of its run options.
const char kCallMode[] = "duz";

void Wipe(std::string& text) { text.assign(text.size(), '\0'); }

}  // namespace

std::string BuildRequestFields(const std::string& first, const std::string& joined) {
  if (joined.empty()) return std::string();
  const std::int32_t crc = static_cast<std::int32_t>(Codec::Crc32OfString(joined, 0xFFFFFFFFu));
  std::string fields = Genes::PairText("6", std::to_string(crc));
  fields += Genes::PairText("7", "0");
  fields += Genes::PairText("8", first);
  fields += Genes::PairText("32", "0");
  return fields;
}

std::string BuildStationReport(const std::string& first, std::string joined) {
  // What the call learns is kept in the call and handed down from here;
  // nothing of it outlives the call.
  Genes::StationCall call;
  Genes::StationFacts facts;
  std::string dateQueryAddress;
  {
    std::string password = Settings::DnaPassword();
    RunOptions options = MakeRunOptions(password.c_str(), kCallMode, nullptr, nullptr, 0);
    facts.optionMode = options.mode;
    facts.runTime = options.time;
    facts.dnaPassword = options.dnaPassword;
    facts.flags = options.flags;
    dateQueryAddress = options.dateQueryAddress;
    Wipe(password);
    Wipe(options.dnaPassword);
  }
  facts.callMode = kCallMode;
  facts.requestFields = BuildRequestFields(first, joined);
  Genes::FillGenes(call, facts);
  std::string report = ReportText(call, facts, std::string(), -1, dateQueryAddress, true);
  Wipe(facts.dnaPassword);
  const std::size_t cut = report.find(".htm");
  if (cut != std::string::npos) report.erase(cut);
  return report;
}

}  // namespace Vurn::Entry
