// The run options: what a run of the pipeline is made with, as values. Their
// text form ("key=value|" pairs in a fixed order) is what a host that writes
// its own hands over; the pipeline makes its own and keeps them as values.
#pragma once

#include <cstdint>
#include <string>

namespace Vurn::Entry {

struct RunOptions {
  std::string mode;              // "VURN17": the option mode, which enters every digest
  std::string dateQueryAddress;  // "VURN16": where the host record's date query goes (none here)
  std::string time;              // "VURN10": the local time they were made at
  std::string dnaPassword;       // "VURN11": what the DNA is sealed under
  std::string extraText;         // "VURN18": carried along, read by no step of the library
  std::int32_t flags = 0;        // "QVSTR_VURN23"
};

// The options of a run made now: a null password is the envelope key
// suffix, null texts stay empty. Throws std::runtime_error when the clock
// cannot be converted to local time.
RunOptions MakeRunOptions(const char* password, const char* mode, const char* dateQueryAddress, const char* extraText,
                          std::int32_t number);

// Their text form: the pairs in order, empty texts left out. Empty when the
// mode is.
std::string RunOptionsText(const RunOptions& options);

}  // namespace Vurn::Entry
