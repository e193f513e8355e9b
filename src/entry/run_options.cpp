#include "entry/run_options.h"

#include "codec/make_salt.h"
#include "codec/string_table.h"
#include "codec/string_table_index.h"
#include "codec/vurn_string.h"
#include "entry/local_time.h"
#include "genes/pair_text.h"
#include "options/option_list.h"
#include "platform/clock.h"

namespace Vurn {

std::string RunOptionsText(const char* password, const char* mode, const char* text16, const char* text18,
                           std::int32_t number) {
  if (mode == nullptr || *mode == '\0') return std::string();
  const std::string passwordValue =
      password != nullptr ? std::string(password) : StringTableEntry(Table::kEnvelopeKeySuffix);
  const std::string time = RunTimeText();
  std::string text = PairText(StringTableEntry(Table::kVurn17), mode);
  text += PairText(StringTableEntry(Table::kVurn16), text16 != nullptr ? text16 : "");
  text += PairText(StringTableEntry(Table::kVurn10), time);
  text += PairText(StringTableEntry(Table::kVurn11), passwordValue);
  text += PairText(StringTableEntry(Table::kVurn18), text18 != nullptr ? text18 : "");
  text += PairText("QVSTR_VURN23", std::to_string(number));
  return text;
}

std::string BuildRunOptions(const char* password, const char* mode, const char* text16, const char* text18,
                            std::int32_t number) {
  std::string text = RunOptionsText(password, mode, text16, text18, number);
  if (text.empty()) return text;
  const std::string sealed = CVurnString().Seal(text, StringTableEntry(Table::kEnvelopeKeySuffix),
                                                 SaltSeconds(QV::Platform::Now()));
  text.assign(text.size(), '\0');
  return sealed;
}

std::string ReadSealedOption(const std::string& sealed, const std::string& key) {
  const std::string plain = CVurnString().Open(sealed, StringTableEntry(Table::kEnvelopeKeySuffix));
  QV::Util::COptionList options(plain.c_str(), "|", "\n");
  return options.GetFirst(key);
}

}  // namespace Vurn
