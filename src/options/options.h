#pragma once

#include <memory>
#include <string>

namespace QV::Util {

class IOptionStore;

// A list of records, each a set of key=value pairs. Record indexes are
// 0-based; an index out of range (negative included) is answered with false
// or the empty string and changes nothing.
//
// The order of the operations is part of the interface: keep it.
class IOptions {
 public:
  virtual ~IOptions();

  // Reads the item name from the store and appends its records.
  virtual bool LoadFrom(const std::string& name, IOptionStore& store,
                        const std::string& pairSeparator,
                        const std::string& recordSeparator) = 0;
  // Writes the list to the store under name, pairs cut by ";" and records by
  // a line feed.
  virtual bool SaveTo(const std::string& name, IOptionStore& store) const = 0;
  virtual int Count() const = 0;
  // Whether a record holds key with the value given; with useWildcard the
  // stored value is read as a pattern ('*', '?') that value must match.
  virtual bool Contains(const std::string& key, const std::string& value,
                        bool useWildcard) const = 0;
  // The value of key in the record; a missing key is added to the record
  // with an empty value.
  virtual std::string Get(int index, const std::string& key) = 0;
  // Copies of the records that Contains would accept, in their order.
  virtual std::shared_ptr<IOptions> Select(const std::string& key,
                                           const std::string& value,
                                           bool useWildcard) const = 0;
  // The pairs of one record in key order, each followed by pairSeparator.
  virtual std::string RecordText(int index, const std::string& pairSeparator) const = 0;
  // Every record's text, each followed by recordSeparator.
  virtual std::string Text(const std::string& pairSeparator,
                           const std::string& recordSeparator) const = 0;
  // The key of the first pair holding exactly value.
  virtual std::string KeyOf(const std::string& value) const = 0;
  // The value of key in the first record that has it; adds nothing.
  virtual std::string GetFirst(const std::string& key) const = 0;
  // A copy of this list without the records that other's records name.
  virtual std::shared_ptr<IOptions> Subtract(const std::shared_ptr<IOptions>& other) const = 0;
  virtual bool Equals(const std::shared_ptr<IOptions>& other) const = 0;
  virtual bool RemoveKey(int index, const std::string& key) = 0;
  virtual bool RemoveRecord(int index) = 0;
  virtual void Clear() = 0;
};

}  // namespace QV::Util
