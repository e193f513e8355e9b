/*
 * Carries values between sealed text and StationFacts in both directions. BuildRunOptions seals
 * options text that ReadSealedOption and HeaderOfRunOptions open under the same key suffix;
 * BuildDnaText takes the header from there, has the genes filled and seals the DNA. AssembleReport
 * and ReportFragment open such a DNA under its password and turn the plain text into facts through
 * FactsOfDna. OptionsOf parses the opened run options and DNA alike.
 */
#include "support/text_routes.h"

#include "codec/text.h"
#include "codec/vurn_string.h"
#include "entry/report.h"
#include "entry/run_options.h"
#include "genes/dna_text.h"
#include "genes/station_call.h"
#include "platform/clock.h"
#include "settings/built_in_seal.h"
#include "settings/string_table.h"
#include "settings/string_table_index.h"
#include "support/option_list.h"

namespace Support {
namespace {

std::string EnvelopeKeySuffix() { return Vurn::Settings::StringTableEntry(Vurn::Settings::Table::kEnvelopeKeySuffix); }

// These texts put "|" between pairs, not the option list's default ";", so ParseDefault would not
// split them.
Support::COptionList OptionsOf(const std::string& plainText) {
  return Support::COptionList(plainText.c_str(), "|", "\n");
}

}  // namespace

std::int32_t ParseFlags(const std::string& text) {
  // The limit is one past the largest positive value, so that the lowest 32-bit integer can be
  // read; the 64-bit type holds it before the sign is applied. A magnitude of 2147483648 becomes
  // -2147483648 after a minus and 2147483647 without one.
  const Vurn::Codec::LeadingDecimal number = Vurn::Codec::ReadLeadingDecimal(text, true, 0x80000000ull);
  const auto magnitude = static_cast<std::int64_t>(number.magnitude);
  if (number.negative) return static_cast<std::int32_t>(-magnitude);
  return static_cast<std::int32_t>(magnitude > 0x7FFFFFFF ? 0x7FFFFFFF : magnitude);
}

std::string BuildRunOptions(const char* password, const char* mode, const char* dateQueryAddress, const char* extraText,
                            std::int32_t number) {
  if (mode == nullptr || *mode == '\0') return std::string();
  std::string text =
      Vurn::Entry::RunOptionsText(Vurn::Entry::MakeRunOptions(password, mode, dateQueryAddress, extraText, number));
  const std::string sealed = Vurn::Settings::BuiltInEnvelope().Seal(text, EnvelopeKeySuffix(),
                                                                    Vurn::Codec::SaltSeconds(Vurn::Platform::Now()));
  // The plain text was made from the password, so its characters are overwritten once the sealed
  // copy exists; an equal size keeps the same buffer.
  text.assign(text.size(), '\0');
  return sealed;
}

std::string ReadSealedOption(const std::string& sealed, const std::string& key) {
  return OptionsOf(Vurn::Settings::BuiltInEnvelope().Open(sealed, EnvelopeKeySuffix())).GetFirst(key);
}

Vurn::Genes::StationFacts HeaderOfRunOptions(const std::string& sealedRunOptions, const std::string& callMode,
                                      const std::string& requestFields) {
  const Support::COptionList options =
      OptionsOf(Vurn::Settings::BuiltInEnvelope().Open(sealedRunOptions, EnvelopeKeySuffix()));
  Vurn::Genes::StationFacts facts;
  facts.optionMode = options.GetFirst(Vurn::Settings::StringTableEntry(Vurn::Settings::Table::kOptionModePair));
  facts.runTime = options.GetFirst(Vurn::Settings::StringTableEntry(Vurn::Settings::Table::kRunTimePair));
  facts.dnaPassword = options.GetFirst(Vurn::Settings::StringTableEntry(Vurn::Settings::Table::kDnaPasswordPair));
  facts.flags = ParseFlags(options.GetFirst("QVSTR_VURN23"));
  facts.callMode = callMode;
  facts.requestFields = requestFields;
  return facts;
}

std::string BuildDnaText(Vurn::Genes::StationCall* call, const std::string& sealedRunOptions,
                         const std::string& callMode, const std::string& requestFields) {
  if (call == nullptr) return std::string();
  Vurn::Genes::StationFacts facts = HeaderOfRunOptions(sealedRunOptions, callMode, requestFields);
  // facts already holds the header here; the genes are added to the same object, so sealing must
  // wait until this returns.
  Vurn::Genes::FillGenes(*call, facts);
  return Vurn::Genes::SealedDna(facts, Vurn::Codec::SaltSeconds(Vurn::Platform::Now()));
}

Vurn::Genes::StationFacts FactsOfDna(const std::string& plainText) {
  const Support::COptionList dna = OptionsOf(plainText);
  Vurn::Genes::StationFacts facts;
  // Each pair names a key and the StationFacts member it belongs to, so a pair added to either
  // table is read back here without a change to this code.
  for (const Vurn::Genes::DnaPair& pair : Vurn::Genes::DnaHeaderPairs()) facts.*pair.value = dna.GetFirst(pair.key);
  for (const Vurn::Genes::DnaPair& pair : Vurn::Genes::DnaGenePairs()) facts.*pair.value = dna.GetFirst(pair.key);
  facts.requestFields =
      Vurn::Settings::BuiltInEnvelope().Open(dna.GetFirst(Vurn::Genes::DnaRequestFieldsKey()), std::string());
  return facts;
}

std::string AssembleReport(const std::string& password, const std::string& sealedDna, const std::string& hostText,
                           std::int64_t number, const std::string& urlText, bool sealResult) {
  const std::string plain = Vurn::Settings::BuiltInEnvelope().Open(sealedDna, password);
  if (plain.empty()) return std::string();
  Vurn::Genes::StationFacts facts = FactsOfDna(plain);
  // Set after FactsOfDna, which returns new facts and would replace it.
  facts.dnaPassword = password;
  Vurn::Genes::StationCall call;
  return Vurn::Entry::ReportText(call, facts, hostText, number, urlText, sealResult);
}

std::string ReportFragment(const std::string& sealedDna, unsigned index, const std::string& password) {
  // This test and the one after opening give the caller the same empty string.
  if (password.empty() || sealedDna.empty()) return std::string();
  const std::string plain = Vurn::Settings::BuiltInEnvelope().Open(sealedDna, password);
  if (plain.empty()) return std::string();
  return Vurn::Entry::DigestField(FactsOfDna(plain), index);
}

}  // namespace Support
