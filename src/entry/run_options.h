// The sealed run options that the pipeline writes for the rest of the run.
#pragma once

#include <cstdint>
#include <string>

namespace Vurn {

// The plaintext of the run options: their pairs in order. Null texts are
// absent. Empty when mode is absent or empty (without reading the clock).
std::string RunOptionsText(const char* password, const char* mode, const char* text16, const char* text18,
                           std::int32_t number);

// RunOptionsText sealed, or empty when that is empty.
std::string BuildRunOptions(const char* password, const char* mode, const char* text16, const char* text18,
                            std::int32_t number);

// The value stored under key in the sealed run options, or empty.
std::string ReadSealedOption(const std::string& sealed, const std::string& key);

}  // namespace Vurn
