#include "support/text_routes.h"

#include "codec/make_salt.h"
#include "codec/parse_number.h"
#include "settings/string_table.h"
#include "settings/string_table_index.h"
#include "codec/vurn_string.h"
#include "entry/report.h"
#include "entry/run_options.h"
#include "genes/dna_text.h"
#include "genes/station_call.h"
#include "options/option_list.h"
#include "platform/clock.h"
#include "settings/built_in_seal.h"

namespace Support {
namespace {

std::string EnvelopeKeySuffix() { return Vurn::StringTableEntry(Vurn::Table::kEnvelopeKeySuffix); }

QV::Util::COptionList OptionsOf(const std::string& plainText) {
  return QV::Util::COptionList(plainText.c_str(), "|", "\n");
}

}  // namespace

std::int32_t ParseFlags(const std::string& text) {
  const Vurn::LeadingDecimal number = Vurn::ReadLeadingDecimal(text, true, 0x80000000ull);
  const auto magnitude = static_cast<std::int64_t>(number.magnitude);
  if (number.negative) return static_cast<std::int32_t>(-magnitude);
  return static_cast<std::int32_t>(magnitude > 0x7FFFFFFF ? 0x7FFFFFFF : magnitude);
}

std::string BuildRunOptions(const char* password, const char* mode, const char* dateQueryAddress, const char* extraText,
                            std::int32_t number) {
  if (mode == nullptr || *mode == '\0') return std::string();
  std::string text = Vurn::RunOptionsText(Vurn::MakeRunOptions(password, mode, dateQueryAddress, extraText, number));
  const std::string sealed =
      Vurn::BuiltInEnvelope().Seal(text, EnvelopeKeySuffix(), Vurn::SaltSeconds(QV::Platform::Now()));
  text.assign(text.size(), '\0');
  return sealed;
}

std::string ReadSealedOption(const std::string& sealed, const std::string& key) {
  return OptionsOf(Vurn::BuiltInEnvelope().Open(sealed, EnvelopeKeySuffix())).GetFirst(key);
}

Vurn::StationFacts HeaderOfRunOptions(const std::string& sealedRunOptions, const std::string& callMode,
                                      const std::string& requestFields) {
  const QV::Util::COptionList options = OptionsOf(Vurn::BuiltInEnvelope().Open(sealedRunOptions, EnvelopeKeySuffix()));
  Vurn::StationFacts facts;
  facts.optionMode = options.GetFirst(Vurn::StringTableEntry(Vurn::Table::kOptionModePair));
  facts.runTime = options.GetFirst(Vurn::StringTableEntry(Vurn::Table::kRunTimePair));
  facts.dnaPassword = options.GetFirst(Vurn::StringTableEntry(Vurn::Table::kDnaPasswordPair));
  facts.flags = ParseFlags(options.GetFirst("QVSTR_VURN23"));
  facts.callMode = callMode;
  facts.requestFields = requestFields;
  return facts;
}

std::string BuildDnaText(Vurn::StationCall* call, const std::string& sealedRunOptions, const std::string& callMode,
                         const std::string& requestFields) {
  if (call == nullptr) return std::string();
  Vurn::StationFacts facts = HeaderOfRunOptions(sealedRunOptions, callMode, requestFields);
  Vurn::FillGenes(*call, facts);
  return Vurn::SealedDna(facts, Vurn::SaltSeconds(QV::Platform::Now()));
}

Vurn::StationFacts FactsOfDna(const std::string& plainText) {
  const QV::Util::COptionList dna = OptionsOf(plainText);
  Vurn::StationFacts facts;
  for (const Vurn::DnaPair& pair : Vurn::DnaHeaderPairs()) facts.*pair.value = dna.GetFirst(pair.key);
  for (const Vurn::DnaPair& pair : Vurn::DnaGenePairs()) facts.*pair.value = dna.GetFirst(pair.key);
  facts.requestFields = Vurn::BuiltInEnvelope().Open(dna.GetFirst(Vurn::DnaRequestFieldsKey()), std::string());
  return facts;
}

std::string AssembleReport(const std::string& password, const std::string& sealedDna, const std::string& hostText,
                           std::int64_t number, const std::string& urlText, bool sealResult) {
  const std::string plain = Vurn::BuiltInEnvelope().Open(sealedDna, password);
  if (plain.empty()) return std::string();
  Vurn::StationFacts facts = FactsOfDna(plain);
  facts.dnaPassword = password;
  Vurn::StationCall call;
  return Vurn::ReportText(call, facts, hostText, number, urlText, sealResult);
}

std::string ReportFragment(const std::string& sealedDna, unsigned index, const std::string& password) {
  if (password.empty() || sealedDna.empty()) return std::string();
  const std::string plain = Vurn::BuiltInEnvelope().Open(sealedDna, password);
  if (plain.empty()) return std::string();
  return Vurn::DigestField(FactsOfDna(plain), index);
}

}  // namespace Support
