#include "entry/run_options.h"

#include <cctype>
#include <limits>

#include "codec/string_table.h"
#include "codec/string_table_index.h"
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

std::int32_t ParseDecimalInt32(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                      : std::numeric_limits<std::int32_t>::max();
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > limit) {
      value = limit;
      break;
    }
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace Vurn
