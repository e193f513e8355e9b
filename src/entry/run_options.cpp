/*
 * Collects the options of a run from C strings that may be null, and writes them as pair text. An
 * empty mode switches off both the time stamp in MakeRunOptions and the whole output of
 * RunOptionsText.
 */
#include "entry/run_options.h"

#include "settings/string_table.h"
#include "settings/string_table_index.h"
#include "entry/local_time.h"
#include "genes/pair_text.h"

namespace Vurn::Entry {

RunOptions MakeRunOptions(const char* password, const char* mode, const char* dateQueryAddress, const char* extraText,
                          std::int32_t number) {
  RunOptions options;
  options.mode = mode != nullptr ? mode : "";
  options.dateQueryAddress = dateQueryAddress != nullptr ? dateQueryAddress : "";
  // Null and empty differ here: null selects the table's entry, while "" is kept as an empty
  // password.
  options.dnaPassword =
      password != nullptr ? std::string(password) : Settings::StringTableEntry(Settings::Table::kEnvelopeKeySuffix);
  options.extraText = extraText != nullptr ? extraText : "";
  options.flags = number;
  // The clock is read only for options that have a mode.
  if (!options.mode.empty()) options.time = RunTimeText();
  return options;
}

std::string RunOptionsText(const RunOptions& options) {
  if (options.mode.empty()) return std::string();
  std::string text = Genes::PairText(Settings::StringTableEntry(Settings::Table::kOptionModePair), options.mode);
  text += Genes::PairText(Settings::StringTableEntry(Settings::Table::kDateQueryAddressPair), options.dateQueryAddress);
  text += Genes::PairText(Settings::StringTableEntry(Settings::Table::kRunTimePair), options.time);
  text += Genes::PairText(Settings::StringTableEntry(Settings::Table::kDnaPasswordPair), options.dnaPassword);
  text += Genes::PairText(Settings::StringTableEntry(Settings::Table::kExtraTextPair), options.extraText);
  // A number is never an empty text, so this pair is written for flags of 0 as well.
  text += Genes::PairText("QVSTR_VURN23", std::to_string(options.flags));
  return text;
}

}  // namespace Vurn::Entry
