#include "system/processes/find_process_id.h"

#include "codec/ascii_lower.h"
#include "system/processes/enumerate_processes.h"

namespace Vurn::System {

std::uint32_t FindProcessIdByImagePath(const std::string& path, Vurn::Request::Call* call) {
  // Processes that cannot be opened are listed with the empty path; an
  // empty path would name one of them at random.
  if (path.empty()) return 0;
  std::vector<ProcessRecord> list;
  if (!EnumerateProcesses(list, call)) return 0;
  const std::string wanted = Codec::LowerAscii(path);
  for (const ProcessRecord& record : list) {
    if (Codec::LowerAscii(record.imagePath) == wanted) return record.id;
  }
  return 0;
}

}  // namespace Vurn::System
