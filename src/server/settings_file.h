// The settings file as the server side reads it (vurn open --settings FILE).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Vurn::Server {

struct SettingsValues {
  std::string sealMarker;         // 4 bytes
  std::string sealIv;             // 8 bytes
  std::string envelopeKeySuffix;  // 7 characters
  std::string dnaPassword;        // 11 characters
  std::string reportKey;          // 7 characters
  std::string hostKey;            // 4 characters
  std::string registryCacheKey;   // 13 characters
  std::string memoryCacheKey;     // decimal digits
  std::uint32_t stationMixingConstant = 0;
};

// Parses the text of a settings file. On failure returns nothing and puts a
// one-line reason into *error (which names the setting, never its value).
std::optional<SettingsValues> ParseSettingsText(const std::string& text, std::string* error);

// The values built into this program.
SettingsValues BuiltInSettings();

}  // namespace Vurn::Server
