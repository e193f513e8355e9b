// The report handed back to the host: numbered fields drawn from the DNA,
// digests of them, the caller's request fields and the host record, sealed.
#pragma once

#include <cstdint>
#include <string>

namespace Vurn {

class StationCall;

std::string AssembleReport(const std::string& password, const std::string& dnaText, const std::string& hostText,
                           std::int64_t number, const std::string& urlText, bool sealResult);

// The report of a DNA that the call holds as text, as a Dna that keeps its
// request fields has it: the same report as AssembleReport makes of that
// DNA sealed whole under password, without sealing it and opening it again.
// Empty when the text is.
std::string AssembleReportFromText(StationCall& call, const std::string& password, const std::string& dnaPlainText,
                                   const std::string& requestFields, const std::string& hostText,
                                   std::int64_t number, const std::string& urlText, bool sealResult);

// The digest fields "41" to "47" for index 0 to 6; empty for other indices.
std::string ReportFragment(const std::string& dnaText, unsigned index, const std::string& password);

}  // namespace Vurn
