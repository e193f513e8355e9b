// The files model of the simulated API: the handles CreateFileA hands out
// and the station's file entries by Windows path.
#pragma once

#include <memory>
#include <string>

#include "platform/sim/sim_object.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {

struct FileEntry;

// An open CreateFileA handle.
class SimFileHandle : public SimObject {
 public:
  explicit SimFileHandle(std::shared_ptr<SimDevice> device) : device(std::move(device)) {}
  std::shared_ptr<SimDevice> device;
  std::size_t readPosition = 0;
};

// The files-model key of a Windows path: lower case, backslashes, no
// trailing separator.
std::string FileKey(const std::string& path);

// The file system entry at a Windows path (any case, "/" or "\"), or null.
FileEntry* FindFileEntry(Station& station, const char* path);

}  // namespace Vurn::Platform::Sim
