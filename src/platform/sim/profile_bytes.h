// Byte strings in a station profile: hexadecimal text, blanks allowed
// between bytes ("0102 03" or "01 02 03").
#pragma once

#include <cctype>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Vurn::Platform::Sim::Profile {

// Turns hexadecimal text into bytes by first gathering its digits without the blanks, then
// converting them in pairs. Bad input throws an error that starts with what; an empty text gives
// no bytes.
inline std::vector<std::uint8_t> BytesFromHex(const nlohmann::json& value, const std::string& what) {
  if (!value.is_string()) throw std::runtime_error(what + ": expected a hexadecimal text");
  std::string digits;
  for (char c : value.get<std::string>()) {
    if (c == ' ' || c == '\n' || c == '\t') continue;
    // The cast is needed because isxdigit is undefined for the negative values a plain char can
    // hold.
    if (!std::isxdigit(static_cast<unsigned char>(c))) {
      throw std::runtime_error(what + ": '" + std::string(1, c) + "' is not a hexadecimal digit");
    }
    digits += c;
  }
  if (digits.size() % 2 != 0) throw std::runtime_error(what + ": odd number of hexadecimal digits");
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

}  // namespace Vurn::Platform::Sim::Profile
