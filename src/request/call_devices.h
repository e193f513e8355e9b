// The devices of one call of the library ("\\.\PhysicalDrive0",
// "\\.\Scsi0:"): each opened at most once per call, for reading and writing
// as the drive and port control codes require, and kept open until the call
// ends. A device that does not open is not asked again within the call.
#pragma once

#include <string>

#include "platform/handles.h"
#include "platform/win32.h"
#include "request/request_context.h"

namespace Vurn::Request {

// The device for the rest of the call. Without a call it is opened for this
// use alone and holder keeps it. INVALID_HANDLE_VALUE when it does not open.
HANDLE OpenDeviceForCall(Call* call, const std::string& path, Platform::FileHandle& holder);

}  // namespace Vurn::Request
