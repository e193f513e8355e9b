/*
 * Parses key=value text into records held in records_, answers queries on them and writes them
 * back as text. The constructor, ParseDefault and LoadFrom all end in Parse, and all text out
 * comes from RecordText, whose fixed key order lets Equals, IndexOfRecord and Subtract compare
 * records as plain strings. Select and Subtract build new lists by writing text and parsing it
 * again, so this list stays as it was. The separators stored by Parse are only reported back, not
 * used for writing.
 */
#include "support/option_list.h"

#include <cstdint>
#include <vector>

#include "codec/text.h"
#include "support/option_store.h"
#include "support/wildcard_match.h"

namespace Support {

namespace {

const char kDefaultPairSeparator[] = ";";
const char kDefaultRecordSeparator[] = "\n";

// Keys and values end at their first NUL, as they would in a C string.
std::string UpToNul(const std::string& text) { return std::string(text.c_str()); }

}  // namespace

COptionList::COptionList(const char* text, const std::string& pairSeparator,
                         const std::string& recordSeparator) {
  if (text != nullptr) Parse(text, pairSeparator, recordSeparator);
}

COptionList::COptionList(const COptionList& other) = default;
COptionList& COptionList::operator=(const COptionList& other) = default;
COptionList::~COptionList() = default;

// With ";" and a line feed, "b=2;a=1=2;x" gives one record {a: "1=2", b: "2"}: the cut is at the
// first "=", and x, having none, is dropped. A key repeated in a record keeps its last value.
bool COptionList::Parse(const char* text, const std::string& pairSeparator,
                        const std::string& recordSeparator) {
  if (text == nullptr) return false;
  pairSeparator_ = pairSeparator;
  recordSeparator_ = recordSeparator;

  std::vector<std::string> lines;
  std::vector<std::string> pieces;
  Vurn::Codec::SplitText(text, recordSeparator, false, lines);
  for (const std::string& line : lines) {
    Record record;
    Vurn::Codec::SplitText(line, pairSeparator, false, pieces);
    for (const std::string& piece : pieces) {
      const std::size_t equals = piece.find('=');
      if (equals == std::string::npos) continue;
      record[UpToNul(piece.substr(0, equals))] = UpToNul(piece.substr(equals + 1));
    }
    // A line without pairs adds no record, so it takes up no index either.
    if (!record.empty()) records_.push_back(std::move(record));
  }
  return !records_.empty();
}

void COptionList::ParseDefault(const char* text) {
  Parse(text, kDefaultPairSeparator, kDefaultRecordSeparator);
}

int COptionList::IndexOfRecord(const std::string& text) const {
  for (int i = 0; i < Count(); ++i) {
    if (RecordText(i, kDefaultPairSeparator).find(text) != std::string::npos) return i;
  }
  return -1;
}

bool COptionList::LoadFrom(const std::string& name, IOptionStore& store,
                           const std::string& pairSeparator,
                           const std::string& recordSeparator) {
  try {
    const std::size_t length = store.Length(name);
    // The extra byte terminates the text; a length that leaves no room for
    // it cannot be honoured.
    if (length == 0 || length == SIZE_MAX) return false;
    std::vector<char> buffer(length + 1, '\0');
    if (!store.Read(name, buffer.data(), length)) return false;
    // Parse reads up to the first NUL, so bytes of the item after one are not seen.
    return Parse(buffer.data(), pairSeparator, recordSeparator);
  } catch (...) {
    return false;
  }
}

bool COptionList::SaveTo(const std::string& name, IOptionStore& store) const {
  try {
    const std::string text = Text(kDefaultPairSeparator, kDefaultRecordSeparator);
    return store.Write(name, text.data(), text.size());
  } catch (...) {
    return false;
  }
}

int COptionList::Count() const { return static_cast<int>(records_.size()); }

bool COptionList::Contains(const std::string& key, const std::string& value,
                           bool useWildcard) const {
  // An empty value is refused, so a key stored with an empty value is never found here; Lookup can
  // tell that case.
  if (key.empty() || value.empty()) return false;
  for (const Record& record : records_) {
    if (RecordAccepts(record, key, value, useWildcard)) return true;
  }
  return false;
}

std::string COptionList::Get(int index, const std::string& key) {
  if (!InRange(index)) return std::string();
  // operator[] inserts the missing key, which is why Get is not const. The new pair then appears
  // in RecordText as "key=" and can make Equals fail against a list that matched before.
  return records_[static_cast<std::size_t>(index)][key];
}

std::shared_ptr<COptionList> COptionList::Select(const std::string& key,
                                              const std::string& value,
                                              bool useWildcard) const {
  // The copies go through the text form, exactly as Subtract makes its copy.
  std::string text;
  if (!key.empty() && !value.empty()) {
    for (int i = 0; i < Count(); ++i) {
      if (RecordAccepts(records_[static_cast<std::size_t>(i)], key, value, useWildcard)) {
        text += RecordText(i, kDefaultPairSeparator) + kDefaultRecordSeparator;
      }
    }
  }
  auto selected = std::make_shared<COptionList>(nullptr, "", "");
  selected->ParseDefault(text.c_str());
  return selected;
}

// {b: 2, a: 1} with ";" gives "a=1;b=2;". The separator after the last pair closes its value, so a
// search for "a=1;" does not hit a record that holds only a=10.
std::string COptionList::RecordText(int index, const std::string& pairSeparator) const {
  std::string text;
  if (!InRange(index)) return text;
  for (const auto& pair : records_[static_cast<std::size_t>(index)]) {
    text += pair.first;
    text += '=';
    text += pair.second;
    text += pairSeparator;
  }
  return text;
}

std::string COptionList::Text(const std::string& pairSeparator,
                              const std::string& recordSeparator) const {
  std::string text;
  for (int i = 0; i < Count(); ++i) text += RecordText(i, pairSeparator) + recordSeparator;
  return text;
}

std::string COptionList::KeyOf(const std::string& value) const {
  for (const Record& record : records_) {
    for (const auto& pair : record) {
      // Record order comes first, then key order within the record, so of two keys with this value
      // in one record the byte-wise smaller one is returned.
      if (pair.second == value) return pair.first;
    }
  }
  return std::string();
}

std::string COptionList::GetFirst(const std::string& key) const {
  if (key.empty()) return std::string();
  for (const Record& record : records_) {
    const auto found = record.find(key);
    if (found != record.end()) return found->second;
  }
  return std::string();
}

bool COptionList::Lookup(int index, const std::string& key, std::string* value) const {
  if (!InRange(index)) return false;
  const Record& record = records_[static_cast<std::size_t>(index)];
  const auto found = record.find(key);
  if (found == record.end()) return false;
  *value = found->second;
  return true;
}

std::shared_ptr<COptionList> COptionList::Subtract(const std::shared_ptr<COptionList>& other) const {
  auto rest = std::make_shared<COptionList>(nullptr, "", "");
  rest->ParseDefault(Text(kDefaultPairSeparator, kDefaultRecordSeparator).c_str());
  if (!other) return rest;
  const int otherCount = other->Count();
  // Each of other's records removes at most one match, so if this list holds a record twice and
  // other holds it once, one copy stays. The index is looked up again on each turn because a
  // removal shifts the records behind it.
  for (int r = 0; r < otherCount; ++r) {
    const int found = rest->IndexOfRecord(other->RecordText(r, kDefaultPairSeparator));
    if (found >= 0) rest->RemoveRecord(found);
  }
  return rest;
}

bool COptionList::Equals(const std::shared_ptr<COptionList>& other) const {
  if (!other || other->Count() != Count()) return false;
  for (int i = 0; i < Count(); ++i) {
    // Both sides are rendered with the same separator, so the separators the lists were parsed
    // with do not matter, while the order of the records does.
    if (other->RecordText(i, kDefaultPairSeparator) != RecordText(i, kDefaultPairSeparator)) {
      return false;
    }
  }
  return true;
}

bool COptionList::RemoveKey(int index, const std::string& key) {
  if (!InRange(index)) return false;
  records_[static_cast<std::size_t>(index)].erase(key);
  return true;
}

bool COptionList::RemoveRecord(int index) {
  if (!InRange(index)) return false;
  records_.erase(records_.begin() + index);
  return true;
}

void COptionList::Clear() { records_.clear(); }

bool COptionList::InRange(int index) const {
  return index >= 0 && static_cast<std::size_t>(index) < records_.size();
}

bool COptionList::RecordAccepts(const Record& record, const std::string& key,
                                const std::string& value, bool useWildcard) {
  const auto found = record.find(key);
  if (found == record.end()) return false;
  // The stored value is the pattern: a stored "VU*" accepts the value "VURN", but a stored "VURN"
  // does not accept "VU*".
  if (useWildcard) return WildcardMatch(found->second.c_str(), value.c_str());
  return found->second == value;
}

}  // namespace Support
