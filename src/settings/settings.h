// The values that must match the server. They come from the settings file of
// the build and are assembled at run time; none of them may be logged or shown.
#pragma once

#include <cstdint>
#include <string>

namespace Vurn::Settings {

std::string SealMarker();         // 4 bytes
std::string SealIv();             // 8 bytes
std::string EnvelopeKeySuffix();  // 7 characters, string table entry 0
std::string DnaPassword();        // 11 characters
std::string ReportKey();          // 7 characters
std::string HostKey();            // 4 characters
std::string RegistryCacheKey();   // 13 characters
std::string MemoryCacheKey();     // decimal digits of a 32-bit number
std::uint32_t StationMixingConstant();

// Base64 of the zlib-compressed string table.
const char* StringTableBlob();

}  // namespace Vurn::Settings
