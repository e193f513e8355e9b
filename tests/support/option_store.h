// Where an option list is kept between runs (tests give their own).
#pragma once

#include <cstddef>
#include <string>

namespace Support {

// Somewhere an option list can be kept between runs, item by item.
class IOptionStore {
 public:
  virtual ~IOptionStore() = default;

  // Size in bytes of the item, 0 when it is missing or empty.
  virtual std::size_t Length(const std::string& name) = 0;
  // Fills buffer with length bytes of the item.
  virtual bool Read(const std::string& name, char* buffer, std::size_t length) = 0;
  // Replaces the item with length bytes from buffer.
  virtual bool Write(const std::string& name, const char* buffer, std::size_t length) = 0;
};

}  // namespace Support
