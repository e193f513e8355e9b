#include "vm/read_drive0_model.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/handles.h"
#include "platform/win32.h"
#include "request/call_devices.h"

namespace Vurn::Vm {
namespace {

constexpr DWORD kIdentifySize = 512;
// The request without its one-byte data array, and the reply header with the
// IDENTIFY block in place of its one-byte array.
constexpr DWORD kRequestSize = sizeof(SENDCMDINPARAMS) - 1;
constexpr DWORD kReplySize = sizeof(SENDCMDOUTPARAMS) - 1 + kIdentifySize;
static_assert(kRequestSize == 32, "the SMART request is 32 bytes");
static_assert(kReplySize == 528, "the SMART reply is 528 bytes");

// The model field: words 27 to 46; 19 of its 20 words are read.
constexpr std::size_t kModelFirstWord = 27;
constexpr std::size_t kModelWordsRead = 19;
static_assert(2 * kModelWordsRead < kDrive0ModelSize, "the model keeps a NUL after the characters read");

}  // namespace

bool ReadDrive0Model(char (&model)[kDrive0ModelSize], Vurn::Request::Call* call) {
  std::memset(model, 0, sizeof model);
  Platform::FileHandle holder;
  const HANDLE device = Vurn::Request::OpenDeviceForCall(call, "\\\\.\\PhysicalDrive0", holder);
  if (!Platform::FileHandleTraits::IsValid(device)) return false;

  SENDCMDINPARAMS request;
  std::memset(&request, 0, sizeof request);
  request.cBufferSize = kIdentifySize;
  request.irDriveRegs.bFeaturesReg = 0;
  request.irDriveRegs.bSectorCountReg = 1;
  request.irDriveRegs.bSectorNumberReg = 1;
  request.irDriveRegs.bCylLowReg = 0;
  request.irDriveRegs.bCylHighReg = 0;
  request.irDriveRegs.bDriveHeadReg = 0;
  request.irDriveRegs.bCommandReg = ID_CMD;
  request.bDriveNumber = 0;
  std::uint8_t reply[kReplySize] = {};
  DWORD returned = 0;
  if (!::DeviceIoControl(device, SMART_RCV_DRIVE_DATA, &request, kRequestSize, reply, sizeof reply, &returned,
                         nullptr)) {
    return false;
  }

  // IDENTIFY words are little-endian, and a text field holds its first
  // character in each word's high byte.
  const std::uint8_t* identify = reply + offsetof(SENDCMDOUTPARAMS, bBuffer);
  for (std::size_t i = 0; i < kModelWordsRead; ++i) {
    const std::uint8_t* word = identify + 2 * (kModelFirstWord + i);
    model[2 * i] = static_cast<char>(word[1]);
    model[2 * i + 1] = static_cast<char>(word[0]);
  }
  return true;
}

}  // namespace Vurn::Vm
