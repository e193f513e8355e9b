#include "entry/report.h"

#include <algorithm>

#include "codec/checksum.h"
#include "genes/station_call.h"
#include "settings/settings.h"
#include "codec/string_table.h"
#include "codec/string_table_index.h"
#include "codec/vurn_string.h"
#include "entry/host_record.h"
#include "genes/pair_text.h"
#include "options/option_list.h"

namespace Vurn {
namespace {

std::string Digest(const std::string& text, const std::string& mode) { return Crc32Hex(text + mode); }

std::string DigestPair(const std::string& a, const std::string& b, const std::string& mode) {
  if (a.empty() || b.empty()) return std::string();
  return Digest(a, mode) + Digest(b, mode);
}

// The fragment of the DNA options d for index.
std::string FragmentOf(const QV::Util::COptionList& d, unsigned index) {
  const std::string mode = d.GetFirst(StringTableEntry(Table::kVurn17));
  const std::string v01 = d.GetFirst(StringTableEntry(Table::kVurn01));
  const std::string v02 = d.GetFirst(StringTableEntry(Table::kVurn02));
  const std::string v04 = d.GetFirst(StringTableEntry(Table::kVurn04));
  const std::string v05 = d.GetFirst(StringTableEntry(Table::kVurn05));
  const std::string v06 = d.GetFirst(StringTableEntry(Table::kVurn06));
  const std::string v07 = d.GetFirst(StringTableEntry(Table::kVurn07));

  auto single = [&](const char* key) {
    const std::string v = d.GetFirst(key);
    return v.empty() ? std::string() : Digest(v, mode);
  };
  switch (index) {
    case 0:
      if (v01.empty() || v02.empty()) return "00";
      return "00" + v01 + (v02 == "0" ? std::string("00000000") : v02);
    case 1:
      return "01" + DigestPair(v04, v05, mode);
    case 2:
      return "02" + DigestPair(v06, v07, mode);
    case 3:
      return "03" + DigestPair(v01 + v02 + v04, v05 + v06 + v07, mode);
    case 4:
      return "04" + single("VURN08A");
    case 5:
      return "05" + single("VURN08B");
    case 6:
      return "06" + single("VURN08C");
    default:
      return std::string();
  }
}

// The report of the opened DNA options; requests is the value of field 50.
// A fragment opens the DNA again under password: it is the fragment of the
// same options, unless password is empty.
std::string ReportOf(StationCall& call, const QV::Util::COptionList& dna, const std::string& password, const std::string& requests,
                     const std::string& hostText, std::int64_t number, const std::string& urlText, bool sealResult) {
  auto get = [&](std::uint32_t index) { return dna.GetFirst(StringTableEntry(index)); };

  std::string r = "3|";
  r += PairText("1", get(Table::kVurn01));
  r += PairText("28", get(Table::kVurn02));
  r += PairText("3", "30");
  r += PairText("50", requests);
  r += PairText("2", "E" + get(Table::kVurn19));
  r += PairText("56", get(Table::kVurn12));
  r += PairText("36", get(Table::kVurn21) + get(Table::kVurn20));
  r += PairText("35", get(Table::kVurn22));
  for (unsigned i = 0; i <= 6; ++i) {
    r += PairText(std::to_string(41 + i), password.empty() ? std::string() : FragmentOf(dna, i));
  }
  r += PairText("60", BuildHostRecord(call, hostText, number, urlText));

  if (!r.empty() && r.back() == '|') r.pop_back();
  if (sealResult) {
    r = call.Keys().Seal(r, Settings::ReportKey()) + ".htm";
    std::replace(r.begin(), r.end(), '/', ';');
  }
  return r;
}

}  // namespace

std::string ReportFragment(const std::string& dnaText, unsigned index, const std::string& password) {
  if (password.empty() || dnaText.empty()) return std::string();
  const std::string plain = CVurnString().Open(dnaText, password);
  if (plain.empty()) return std::string();
  return FragmentOf(QV::Util::COptionList(plain.c_str(), "|", "\n"), index);
}

std::string AssembleReport(const std::string& password, const std::string& dnaText, const std::string& hostText,
                           std::int64_t number, const std::string& urlText, bool sealResult) {
  const std::string plain = CVurnString().Open(dnaText, password);
  if (plain.empty()) return std::string();
  const QV::Util::COptionList dna(plain.c_str(), "|", "\n");
  const std::string requests = CVurnString().Open(dna.GetFirst(StringTableEntry(Table::kVurn15)), std::string());
  StationCall call;
  return ReportOf(call, dna, password, requests, hostText, number, urlText, sealResult);
}

std::string AssembleReportFromText(StationCall& call, const std::string& password, const std::string& dnaPlainText,
                                   const std::string& requestFields, const std::string& hostText,
                                   std::int64_t number, const std::string& urlText, bool sealResult) {
  // Sealing ends a text at its first NUL byte, and so does the parse here.
  if (dnaPlainText.c_str()[0] == '\0') return std::string();
  const QV::Util::COptionList dna(dnaPlainText.c_str(), "|", "\n");
  // The sealed DNA has the "VURN15" pair at the end of its header, the first
  // record: a value for that key given later in the record by a gene takes
  // its place, one in a later record does not. Its own pair would open to
  // the request fields up to their first NUL byte.
  std::string requests;
  if (dna.Lookup(0, StringTableEntry(Table::kVurn15), &requests)) {
    requests = CVurnString().Open(requests, std::string());
  } else {
    requests = std::string(requestFields.c_str());
  }
  return ReportOf(call, dna, password, requests, hostText, number, urlText, sealResult);
}

}  // namespace Vurn
