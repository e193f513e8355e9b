// The text routes of the run options, the DNA and the report, which the
// library itself no longer takes: what a host that writes sealed run options
// hands over, and a DNA sealed and read back. Tests use them to give the
// library's writers their values as text, and as a second route to the
// report that the pipeline makes of its facts.
#pragma once

#include <cstdint>
#include <string>

#include "genes/station_facts.h"

namespace Vurn::Genes {
class StationCall;
}

namespace Support {

// The run options' text form sealed under the envelope key suffix at the
// clock's second; empty when it is (no mode).
std::string BuildRunOptions(const char* password, const char* mode, const char* dateQueryAddress, const char* extraText,
                            std::int32_t number);

// The value under key in the sealed run options, or empty.
std::string ReadSealedOption(const std::string& sealed, const std::string& key);

// The run options' flags as their text is read: the leading decimal integer
// after blanks, 0 when there is none; values beyond 32 bits saturate.
std::int32_t ParseFlags(const std::string& text);

// The DNA's header as a DNA reads it from sealed run options: their mode,
// time, password and flags, with the call's mode and request fields.
Vurn::Genes::StationFacts HeaderOfRunOptions(const std::string& sealedRunOptions, const std::string& callMode,
                                      const std::string& requestFields);

// The sealed DNA of a call made with sealed run options: the header, then
// the genes filled for the call; empty without a call.
std::string BuildDnaText(Vurn::Genes::StationCall* call, const std::string& sealedRunOptions,
                         const std::string& callMode, const std::string& requestFields);

// The facts a DNA's plaintext holds, read back as an option list; the
// request fields are opened from their envelope.
Vurn::Genes::StationFacts FactsOfDna(const std::string& plainText);

// The report of a sealed DNA opened under password (which the report's
// digests then need), with a call of its own for the host record; empty
// when the DNA does not open.
std::string AssembleReport(const std::string& password, const std::string& sealedDna, const std::string& hostText,
                           std::int64_t number, const std::string& urlText, bool sealResult);

// The digest field of a sealed DNA for index 0 to 6; empty when the DNA or
// the password is.
std::string ReportFragment(const std::string& sealedDna, unsigned index, const std::string& password);

}  // namespace Support
