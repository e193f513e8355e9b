// The Windows folder and the time it was last written.
#pragma once

#include <cstdint>

namespace Vurn::System {

// The Windows folder, asked once per process; empty when it cannot be told.
const char* GetWindowsDirectoryPath();

// The Windows folder's last write in seconds since 1970-01-01 UTC; -1 when
// the folder cannot be opened, -11644473600 when its time cannot be read.
std::int64_t GetWindowsFolderWriteTime();

}  // namespace Vurn::System
