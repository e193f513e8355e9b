#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "options/options.h"

namespace QV::Util {

// Option list parsed from text of the form
//   key=value<pair separator>key=value<record separator>...
// Nothing is trimmed or unescaped; a value runs from the first "=" of its
// pair to the pair separator. Keys are case-sensitive and kept in byte-wise
// order inside a record.
class COptionList : public IOptions {
 public:
  using Record = std::map<std::string, std::string>;

  // With a null text the list starts empty and the separators stay empty.
  COptionList(const char* text, const std::string& pairSeparator,
              const std::string& recordSeparator);
  COptionList(const COptionList& other);
  COptionList& operator=(const COptionList& other);
  ~COptionList() override;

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

  bool LoadFrom(const std::string& name, IOptionStore& store,
                const std::string& pairSeparator,
                const std::string& recordSeparator) override;
  bool SaveTo(const std::string& name, IOptionStore& store) const override;
  int Count() const override;
  bool Contains(const std::string& key, const std::string& value,
                bool useWildcard) const override;
  std::string Get(int index, const std::string& key) override;
  std::shared_ptr<IOptions> Select(const std::string& key, const std::string& value,
                                   bool useWildcard) const override;
  std::string RecordText(int index, const std::string& pairSeparator) const override;
  std::string Text(const std::string& pairSeparator,
                   const std::string& recordSeparator) const override;
  std::string KeyOf(const std::string& value) const override;
  std::string GetFirst(const std::string& key) const override;
  // The value under key in record index; false, leaving value alone, when
  // the record or the key is missing (Get adds a missing key).
  bool Lookup(int index, const std::string& key, std::string* value) const;
  std::shared_ptr<IOptions> Subtract(const std::shared_ptr<IOptions>& other) const override;
  bool Equals(const std::shared_ptr<IOptions>& other) const override;
  bool RemoveKey(int index, const std::string& key) override;
  bool RemoveRecord(int index) override;
  void Clear() override;

 private:
  bool InRange(int index) const;
  static bool RecordAccepts(const Record& record, const std::string& key,
                            const std::string& value, bool useWildcard);

  std::vector<Record> records_;
  std::string recordSeparator_;
  std::string pairSeparator_;
};

}  // namespace QV::Util
