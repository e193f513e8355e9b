/*
 * Assembles the report as numbered pairs and, on request, seals it. ReportText writes the pairs in
 * a fixed order and takes the seven digest fields from DigestField, which hashes facts with the
 * option mode appended to them.
 */
#include "entry/report.h"

#include <algorithm>

#include "codec/checksum.h"
#include "entry/host_record.h"
#include "genes/pair_text.h"
#include "genes/station_call.h"
#include "genes/station_facts.h"
#include "settings/settings.h"

namespace Vurn::Entry {
namespace {

std::string Digest(const std::string& text, const std::string& mode) { return Codec::Crc32Hex(text + mode); }

std::string DigestPair(const std::string& a, const std::string& b, const std::string& mode) {
  // A pair is whole or absent: one missing part empties both, which leaves the field with its bare
  // prefix.
  if (a.empty() || b.empty()) return std::string();
  return Digest(a, mode) + Digest(b, mode);
}

}  // namespace

// Every value is taken as the DNA holds it (DnaValue): a station's own text
// cannot end its field or add one to the report.
std::string DigestField(const Genes::StationFacts& facts, unsigned index) {
  const std::string mode = Genes::DnaValue(facts.optionMode);
  const std::string key = Genes::DnaValue(facts.stationKey);
  const std::string net = Genes::DnaValue(facts.networkKey);
  const std::string disk = Genes::DnaValue(facts.diskSerialChecksum);
  const std::string macs = Genes::DnaValue(facts.burnedInMacsChecksum);
  const std::string cpu = Genes::DnaValue(facts.cpuidChecksum);
  const std::string folder = Genes::DnaValue(facts.windowsFolderTimeChecksum);
  auto single = [&](const std::string& fact) {
    const std::string v = Genes::DnaValue(fact);
    return v.empty() ? std::string() : Digest(v, mode);
  };
  switch (index) {
    case 0:
      if (key.empty() || net.empty()) return "00";
      // Key "AB12" with network key "0" gives "00AB1200000000": the lone zero is widened to eight.
      return "00" + key + (net == "0" ? std::string("00000000") : net);
    case 1:
      return "01" + DigestPair(disk, macs, mode);
    case 2:
      return "02" + DigestPair(cpu, folder, mode);
    case 3:
      // The facts are joined before the check for empty parts, so a single missing fact still
      // gives a digest; a group must lack all three to be dropped.
      return "03" + DigestPair(key + net + disk, macs + cpu + folder, mode);
    case 4:
      return "04" + single(facts.allPartsDigest);
    case 5:
      return "05" + single(facts.uuidCpuidDiskVmDigest);
    case 6:
      return "06" + single(facts.boardFolderDiskVmDigest);
    default:
      return std::string();
  }
}

std::string ReportText(Genes::StationCall& call, const Genes::StationFacts& facts, const std::string& hostText,
                       std::int64_t number, const std::string& urlText, bool sealResult) {
  std::string r = "3|";
  r += Genes::PairText("1", Genes::DnaValue(facts.stationKey));
  r += Genes::PairText("28", Genes::DnaValue(facts.networkKey));
  r += Genes::PairText("3", "30");
  // Up to their first NUL byte, where their envelope would end them.
  r += Genes::PairText("50", std::string(facts.requestFields.c_str()));
  r += Genes::PairText("2", "E" + Genes::DnaValue(facts.libraryVersion));
  r += Genes::PairText("56", Genes::DnaValue(facts.environmentCode));
  r += Genes::PairText("36", Genes::DnaValue(facts.browserCode) + Genes::DnaValue(facts.browserVersion));
  r += Genes::PairText("35", Genes::DnaValue(facts.windowsVersion));
  for (unsigned i = 0; i <= 6; ++i) {
    // Index 0 gives field "41" and index 6 field "47".
    r += Genes::PairText(std::to_string(41 + i), facts.dnaPassword.empty() ? std::string() : DigestField(facts, i));
  }
  // This advances the persisted sequence counter, so a call without sealResult uses up a number
  // too.
  r += Genes::PairText("60", BuildHostRecord(call, hostText, number, urlText));

  if (!r.empty() && r.back() == '|') r.pop_back();
  if (sealResult) {
    r = call.Keys().Seal(r, Settings::ReportKey()) + ".htm";
    // Runs after sealing, so a reader has to turn ';' back into '/' before opening the text.
    std::replace(r.begin(), r.end(), '/', ';');
  }
  return r;
}

}  // namespace Vurn::Entry
