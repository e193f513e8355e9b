// Option-list texts with any separators, and every lookup on them.
#include <memory>

#include "fuzz_input.h"
#include "support/option_list.h"
#include "support/wildcard_match.h"

// Four length-prefixed pieces come first and the list text takes the rest, so separators, key and
// value may each be empty or longer than one character.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::string pairSep = in.Piece();
  const std::string recordSep = in.Piece();
  const std::string key = in.Piece();
  const std::string value = in.Piece();
  const std::string text = in.Rest();
  auto list = std::make_shared<Support::COptionList>(text.c_str(), pairSep, recordSep);
  const int count = list->Count();
  list->GetFirst(key);
  list->KeyOf(value);
  list->Contains(key, value, true);
  list->Contains(key, value, false);
  list->Select(key, value, true);
  list->IndexOfRecord(value);
  // Runs one index past each end, so that out-of-range records are asked for even when the list is
  // empty.
  for (int i = -1; i <= count; ++i) {
    list->RecordText(i, pairSep);
    list->Get(i, key);
  }
  list->Text(pairSep, recordSep);
  auto other = std::make_shared<Support::COptionList>(value.c_str(), pairSep, recordSep);
  list->Subtract(other);
  list->Equals(other);
  Support::WildcardMatch(value.c_str(), key.c_str());
  Support::WildcardMatch(key.c_str(), text.c_str());
  list->RemoveKey(0, key);
  // count dates from before Subtract and RemoveKey; for a list that began empty this passes -1.
  list->RemoveRecord(count - 1);
  return 0;
}
