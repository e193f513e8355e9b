// The report handed back to the host: the numbered fields of the call's
// facts, the digests of them, the caller's request fields and the host
// record, sealed under the report key.
#pragma once

#include <cstdint>
#include <string>

namespace Vurn::Genes {
class StationCall;
struct StationFacts;
}

namespace Vurn::Entry {

// hostText, number and urlText go to the host record; the digests are left
// empty when the facts have no DNA password. Without sealResult the
// plaintext, as it would be sealed.
std::string ReportText(Genes::StationCall& call, const Genes::StationFacts& facts, const std::string& hostText,
                       std::int64_t number, const std::string& urlText, bool sealResult);

// The digest of fields "41" to "47" for index 0 to 6 (prefix and body);
// empty for other indices.
std::string DigestField(const Genes::StationFacts& facts, unsigned index);

}  // namespace Vurn::Entry
