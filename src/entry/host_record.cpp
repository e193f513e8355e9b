#include "entry/host_record.h"

namespace Vurn {

// The record's sources (digests, counter, host path) are still being brought
// in; until then the record is empty.
std::string BuildHostRecord(const std::string&, std::int64_t, const std::string&) { return std::string(); }

}  // namespace Vurn
