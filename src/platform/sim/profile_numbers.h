// Reading numbers and checking keys in the os and cpu sections of a station
// profile. Numbers may be JSON integers or texts in decimal or "0x" hex, so
// that register values and flags can be written the way they are documented.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace Vurn::Platform::Sim::Profile {

// Checks and converts the numbers and keys of a profile, throwing an error that starts with what,
// the caller's name for the value. Unsigned does the parsing; UnsignedAs calls it with the target
// type's maximum, so the range is checked before the cast. Signed takes JSON integers but no
// texts.
inline std::uint64_t Unsigned(const nlohmann::json& value, const std::string& what,
                              std::uint64_t max = std::numeric_limits<std::uint64_t>::max()) {
  std::uint64_t number = 0;
  if (value.is_number_unsigned()) {
    number = value.get<std::uint64_t>();
  } else if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    // A JSON value built from a signed integer lands here even when it is not negative; -1 falls
    // through to the final error.
    number = static_cast<std::uint64_t>(value.get<std::int64_t>());
  } else if (value.is_string()) {
    const std::string text = value.get<std::string>();
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    // Checked before stoull, which would accept a sign and wrap "-1" around, or stop quietly after
    // the 12 of "12abc".
    if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos) {
      throw std::runtime_error(what + ": '" + text + "' is not a number");
    }
    try {
      number = std::stoull(digits, nullptr, hex ? 16 : 10);
    } catch (const std::out_of_range&) {
      throw std::runtime_error(what + ": '" + text + "' is too large");
    }
  } else {
    throw std::runtime_error(what + ": expected a non-negative number");
  }
  if (number > max) throw std::runtime_error(what + ": " + std::to_string(number) + " is out of range");
  return number;
}

template <typename T>
T UnsignedAs(const nlohmann::json& value, const std::string& what) {
  // For std::uint8_t the limit is 255, so 256 throws instead of becoming 0.
  return static_cast<T>(Unsigned(value, what, std::numeric_limits<T>::max()));
}

inline int Signed(const nlohmann::json& value, const std::string& what) {
  if (!value.is_number_integer()) throw std::runtime_error(what + ": expected an integer");
  const std::int64_t number = value.get<std::int64_t>();
  if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
    throw std::runtime_error(what + ": out of range");
  }
  return static_cast<int>(number);
}

inline void OnlyKeys(const nlohmann::json& object, const std::string& what,
                     std::initializer_list<const char*> known) {
  if (!object.is_object()) throw std::runtime_error(what + ": expected an object");
  for (auto it = object.begin(); it != object.end(); ++it) {
    bool found = false;
    for (const char* key : known) found = found || it.key() == key;
    // Refusing an unknown key keeps a misspelt field from being silently ignored.
    if (!found) throw std::runtime_error(what + ": unknown field '" + it.key() + "'");
  }
}

}  // namespace Vurn::Platform::Sim::Profile
