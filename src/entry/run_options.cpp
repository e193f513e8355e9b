#include "entry/run_options.h"

#include "settings/string_table.h"
#include "settings/string_table_index.h"
#include "entry/local_time.h"
#include "genes/pair_text.h"

namespace Vurn {

RunOptions MakeRunOptions(const char* password, const char* mode, const char* dateQueryAddress, const char* extraText,
                          std::int32_t number) {
  RunOptions options;
  options.mode = mode != nullptr ? mode : "";
  options.dateQueryAddress = dateQueryAddress != nullptr ? dateQueryAddress : "";
  options.dnaPassword = password != nullptr ? std::string(password) : StringTableEntry(Table::kEnvelopeKeySuffix);
  options.extraText = extraText != nullptr ? extraText : "";
  options.flags = number;
  // The clock is read only for options that have a mode.
  if (!options.mode.empty()) options.time = RunTimeText();
  return options;
}

std::string RunOptionsText(const RunOptions& options) {
  if (options.mode.empty()) return std::string();
  std::string text = PairText(StringTableEntry(Table::kOptionModePair), options.mode);
  text += PairText(StringTableEntry(Table::kDateQueryAddressPair), options.dateQueryAddress);
  text += PairText(StringTableEntry(Table::kRunTimePair), options.time);
  text += PairText(StringTableEntry(Table::kDnaPasswordPair), options.dnaPassword);
  text += PairText(StringTableEntry(Table::kExtraTextPair), options.extraText);
  text += PairText("QVSTR_VURN23", std::to_string(options.flags));
  return text;
}

}  // namespace Vurn
