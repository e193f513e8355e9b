// The host record of field "60": the machine and process at the moment of the
// report, sealed under the host key. Building it advances the persisted
// sequence counter.
#pragma once

#include <cstdint>
#include <string>

namespace Vurn::Options {
class IVurnOption;
}

namespace Vurn::Genes {
class StationCall;
}

namespace Vurn::Entry {

std::string BuildHostRecord(Genes::StationCall& call, const std::string& hostText, std::int64_t number,
                            const std::string& urlText);

// The record's plaintext, "A=..;B=..;...;M=;".
std::string HostRecordText(Genes::StationCall& call, const std::string& hostText, std::int64_t number,
                           const std::string& urlText);

// Advances "SequentialNumber" of the option store and returns the checksum of
// the text read, exclusive-or the new number.
std::int32_t NextSequenceValue(Vurn::Options::IVurnOption& store);

// The leading decimal number of a stored counter, 0 when there is none.
std::int64_t ParseCounter(const std::string& text);

}  // namespace Vurn::Entry
