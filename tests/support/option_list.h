// The option list, which reads the texts the library writes (the run
// options, the DNA) back as a host or a server would: the tests' second
// route to their values. The library itself writes values and reads no
// option list.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Support {

class IOptionStore;

// A list of records, each a set of key=value pairs, parsed from text of the
// form
//   key=value<pair separator>key=value<record separator>...
// Nothing is trimmed or unescaped; a value runs from the first "=" of its
// pair to the pair separator. Keys are case-sensitive and kept in byte-wise
// order inside a record. Record indexes are 0-based; an index out of range
// (negative included) is answered with false or the empty string and
// changes nothing.
class COptionList {
 public:
  using Record = std::map<std::string, std::string>;

  // With a null text the list starts empty and the separators stay empty.
  COptionList(const char* text, const std::string& pairSeparator,
              const std::string& recordSeparator);
  COptionList(const COptionList& other);
  COptionList& operator=(const COptionList& other);
  ~COptionList();

  // Keeps the separators and appends the records of text to those already
  // held. True when the list then holds any record; a null text changes
  // nothing and gives false.
  bool Parse(const char* text, const std::string& pairSeparator,
             const std::string& recordSeparator);
  // Parse with ";" between pairs and a line feed between records.
  void ParseDefault(const char* text);
  // The first record whose text (pairs cut by ";") contains text, or -1.
  int IndexOfRecord(const std::string& text) const;

  const std::string& PairSeparator() const { return pairSeparator_; }
  const std::string& RecordSeparator() const { return recordSeparator_; }

  // Reads the item name from the store and appends its records.
  bool LoadFrom(const std::string& name, IOptionStore& store, const std::string& pairSeparator,
                const std::string& recordSeparator);
  // Writes the list to the store under name, pairs cut by ";" and records by
  // a line feed.
  bool SaveTo(const std::string& name, IOptionStore& store) const;
  int Count() const;
  // Whether a record holds key with the value given; with useWildcard the
  // stored value is read as a pattern ('*', '?') that value must match.
  bool Contains(const std::string& key, const std::string& value, bool useWildcard) const;
  // The value of key in the record; a missing key is added to the record
  // with an empty value.
  std::string Get(int index, const std::string& key);
  // Copies of the records that Contains would accept, in their order.
  std::shared_ptr<COptionList> Select(const std::string& key, const std::string& value, bool useWildcard) const;
  // The pairs of one record in key order, each followed by pairSeparator.
  std::string RecordText(int index, const std::string& pairSeparator) const;
  // Every record's text, each followed by recordSeparator.
  std::string Text(const std::string& pairSeparator, const std::string& recordSeparator) const;
  // The key of the first pair holding exactly value.
  std::string KeyOf(const std::string& value) const;
  // The value of key in the first record that has it; adds nothing.
  std::string GetFirst(const std::string& key) const;
  // The value under key in record index; false, leaving value alone, when
  // the record or the key is missing (Get adds a missing key).
  bool Lookup(int index, const std::string& key, std::string* value) const;
  // A copy of this list without the records that other's records name.
  std::shared_ptr<COptionList> Subtract(const std::shared_ptr<COptionList>& other) const;
  bool Equals(const std::shared_ptr<COptionList>& other) const;
  bool RemoveKey(int index, const std::string& key);
  bool RemoveRecord(int index);
  void Clear();

 private:
  bool InRange(int index) const;
  static bool RecordAccepts(const Record& record, const std::string& key,
                            const std::string& value, bool useWildcard);

  std::vector<Record> records_;
  std::string recordSeparator_;
  std::string pairSeparator_;
};

}  // namespace Support
