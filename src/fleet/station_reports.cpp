#include "fleet/station_reports.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "../../include/vurnmsb.h"
#include "options/vurn_option.h"
#include "platform/clock.h"
#include "platform/process_caches.h"
#include "platform/sim/station.h"

namespace Vurn::Fleet {

std::string MakeStationReport(const nlohmann::json& profile, const StationReportInput& input) {
  Platform::Sim::ScopedStation scope(Platform::Sim::LoadStationProfile(profile));
  Vurn::Platform::ResetProcessCachesForTesting();
  const std::time_t clock = input.clock;
  Vurn::Platform::SetClockForTesting([clock] { return clock; });
  if (input.counter != 0) {
    // Written by the library's own store, where it keeps the counter; what
    // the store learnt of the station on the way is forgotten again.
    Vurn::Options::OptionStore()->Set("SequentialNumber", std::to_string(input.counter));
    Vurn::Platform::ResetProcessCachesForTesting();
  }
  const char* report = input.request ? PegaSolicitacao(input.requestText.c_str(), "", "", "", "") : IdentificaEstacao();
  std::string text = report != nullptr ? std::string(report) : std::string();
  Vurn::Platform::SetClockForTesting(nullptr);
  Vurn::Platform::ResetProcessCachesForTesting();
  if (text.empty()) throw std::runtime_error("the library made no report for a station");
  return text;
}

}  // namespace Vurn::Fleet
