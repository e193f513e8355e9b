#include "vm/virtual_machine.h"

#include <cstddef>
#include <cstring>

#include "codec/text.h"
#include "hardware/network/mac_lists.h"
#include "hardware/smbios/dmi_decode.h"
#include "options/registry_access.h"
#include "platform/handles.h"
#include "platform/win32.h"
#include "request/call_devices.h"
#include "vm/vm_ware.h"

namespace Vurn::Vm {
namespace {

// --- Microsoft Virtual PC (and Hyper-V, which reports the same strings) ----

// The SMBIOS vendor and product of its machines; without a table neither
// holds. Within a call the table is loaded once.
bool IsVirtualPc(Request::Call* call) {
  Hardware::CDmiDecode dmi;
  dmi.Load(call);
  return Codec::LowerAscii(dmi.GetSystemManufacturer()) == "microsoft corporation" ||
         Codec::LowerAscii(dmi.GetSystemProductName()) == "virtual machine";
}

// --- VirtualBox ----------------------------------------------------------------

// The firmware's strings as Windows recorded them at start-up; of a
// multi-string value only the first string is read.
bool BiosStringContains(Request::Call* call, const char* valueName, const char* needle) {
  const std::string text =
      Options::ReadRegistryString(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\", valueName, call);
  return !text.empty() && Codec::LowerAscii(text).find(needle) != std::string::npos;
}

// The BIOS strings its firmware leaves in the registry, and the adapter
// block it gives its machines. Within a call the registry and the adapters
// are read once.
bool IsVirtualBox(Request::Call* call) {
  return BiosStringContains(call, "SystemBiosVersion", "vbox") ||
         BiosStringContains(call, "VideoBiosVersion", "virtualbox") ||
         MacOuiCode(Hardware::GetMacListText(false, call)) == MacOui::VirtualBox;
}

// --- Wine ----------------------------------------------------------------------

// Its system library exports functions that Windows' own never has. Only a
// library the process already has: nothing is loaded to find out.
bool IsWine() {
  HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  if (ntdll == nullptr) return false;
  return ::GetProcAddress(ntdll, "wine_get_version") != nullptr ||
         ::GetProcAddress(ntdll, "wine_nt_to_unix_file_name") != nullptr;
}

// --- QEMU ----------------------------------------------------------------------

// The model name of its emulated disk. Within a call the drive is opened
// once, for the disk serial's readers too.
bool IsQEmu(Request::Call* call) {
  char model[kDrive0ModelSize];
  if (!ReadDrive0Model(model, call)) return false;
  const std::string text = Codec::LowerAscii(std::string(model, strnlen(model, sizeof model)));
  return text.find("qemu harddisk") != std::string::npos;
}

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

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int DetectKind(Request::Call* call) {
  // The catch-all kind is left out: it would answer for every station.
  static const int kOrder[] = {VmKind::VmWare, VmKind::VirtualPc, VmKind::VirtualBox, VmKind::Wine, VmKind::QEmu};
  for (int kind : kOrder) {
    if (DetectVirtualMachine(kind, call)) return kind;
  }
  return VmKind::None;
}

}  // namespace

bool DetectVirtualMachine(int kind, Request::Call* call) {
  switch (kind) {
    case VmKind::VmWare:
      return VmWareTraces(call).AnyHolds();
    case VmKind::VirtualPc:
      return IsVirtualPc(call);
    case VmKind::VirtualBox:
      return IsVirtualBox(call);
    case VmKind::General:
      return true;
    case VmKind::Wine:
      return IsWine();
    case VmKind::QEmu:
      return IsQEmu(call);
    default:
      return false;
  }
}

// Detected anew on every question: a call of the library asks once and
// keeps the answer (genes/station_call.h).
int GetVirtualMachineKind(Request::Call* call) { return DetectKind(call); }

bool IsVirtualMachine(Request::Call* call) { return GetVirtualMachineKind(call) != VmKind::None; }

NamedAnswers DetectorResults() {
  static const std::pair<int, const char*> kDetectors[] = {
      {VmKind::VmWare, "vmware"},   {VmKind::VirtualPc, "virtual_pc"}, {VmKind::VirtualBox, "virtual_box"},
      {VmKind::General, "general"}, {VmKind::Wine, "wine"},            {VmKind::QEmu, "qemu"},
  };
  NamedAnswers results;
  for (const auto& detector : kDetectors) results.emplace_back(detector.second, DetectVirtualMachine(detector.first));
  return results;
}

std::uint32_t MacOuiCode(const std::string& macListText) {
  // One address and nothing else; a list of several never matches.
  if (macListText.size() != 17) return 0;
  // Third octet, second, first, then a zero octet: most significant first.
  static const std::size_t kDigits[] = {6, 7, 3, 4, 0, 1};
  std::uint32_t code = 0;
  for (std::size_t position : kDigits) {
    const int digit = HexValue(macListText[position]);
    if (digit < 0) return 0;
    code = (code << 4) | static_cast<std::uint32_t>(digit);
  }
  return code << 8;
}

bool ReadDrive0Model(char (&model)[kDrive0ModelSize], Request::Call* call) {
  std::memset(model, 0, sizeof model);
  Platform::FileHandle holder;
  const HANDLE device = Request::OpenDeviceForCall(call, "\\\\.\\PhysicalDrive0", holder);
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
