/*
 * Answers questions about the station by passing each one to its collector and keeping the text.
 * Most answers are fetched on first request and stored in answers_, where an empty text counts as
 * an answer and is not asked for again. The two SMBIOS values come from the decoder instead, which
 * the constructor loads once.
 */
#include "hardware/vurn_hardware.h"

#include <cstdint>

#include "hardware/cpuid/cpuid.h"
#include "hardware/disks/disk_serial.h"
#include "hardware/disks/volume_serial.h"
#include "hardware/network/mac_lists.h"
#include "hardware/smbios/dmi_decode.h"
#include "system/os/os_family_code.h"
#include "system/os/os_probes.h"

namespace Vurn::Hardware {
namespace {

// On Windows NT 4.0 the disk and permanent-address collectors are not run.
bool Nt4Gate(Vurn::Request::Call* call) {
  return Vurn::System::GetOsFamilyCode(call) == Vurn::System::OsFamily::WindowsNt4;
}

}  // namespace

// The call is kept as a plain pointer and used again by later questions, so it must outlive the
// facade.
CVurnHardware::CVurnHardware(Vurn::Request::Call* call)
    : call_(call), decoder_(std::make_shared<Vurn::Hardware::CDmiDecode>()) {
  // Without a table the facade still answers; the UUID and the board are
  // then empty.
  decoder_->Load(call_);
}

CVurnHardware::~CVurnHardware() = default;

std::string CVurnHardware::GetVolumeSerial() const {
  return Once(answers_.volumeSerial, [] { return Vurn::Hardware::GetVolumeSerialNumber(); });
}

std::string CVurnHardware::GetDiskSerial() const {
  // On NT 4.0 the stored answer is an empty text.
  return Once(answers_.diskSerial,
              [this] { return Nt4Gate(call_) ? std::string() : Vurn::Hardware::GetDiskSerialNumber(call_); });
}

std::string CVurnHardware::GetStationName() const {
  return Once(answers_.stationName, [] { return Vurn::System::GetComputerNameText(); });
}

std::string CVurnHardware::GetMacList() const {
  return Once(answers_.macList, [this] { return Vurn::Hardware::GetMacListText(true, call_); });
}

std::string CVurnHardware::GetPermanentMacList() const {
  return Once(answers_.permanentMacList,
              [this] { return Nt4Gate(call_) ? std::string() : Vurn::Hardware::GetPermanentMacListText(true, call_); });
}

std::string CVurnHardware::GetCpuIdText() const {
  return Once(answers_.cpuIdText, [] { return Vurn::Hardware::ReadCpuIdText(); });
}

std::string CVurnHardware::GetWindowsFolderTime() const {
  return Once(answers_.windowsFolderTime, [] {
    // The low 32 bits of the seconds, read as a signed number.
    const std::int64_t seconds = Vurn::System::GetWindowsFolderWriteTime();
    // Going through unsigned keeps the low bits exact: 2147483648 seconds comes out as
    // "-2147483648".
    const auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds) & 0xFFFFFFFFu);
    return std::to_string(static_cast<std::int32_t>(low));
  });
}

// Bypasses answers_, since the decoder already holds the loaded table.
std::string CVurnHardware::GetSystemUuid() const { return decoder_->GetSystemUuid(); }

std::string CVurnHardware::GetBoardProduct() const { return decoder_->GetBoardProduct(); }

}  // namespace Vurn::Hardware
