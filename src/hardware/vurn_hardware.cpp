#include "hardware/vurn_hardware.h"

// The collectors behind the facade are being brought in; until then every
// slot answers as on a station where nothing can be read.
namespace Vurn {

CVurnHardware::CVurnHardware() = default;
CVurnHardware::~CVurnHardware() = default;
std::string CVurnHardware::GetVolumeSerial() const { return "0"; }
std::string CVurnHardware::GetDiskSerial() const { return std::string(); }
std::string CVurnHardware::GetStationName() const { return std::string(); }
std::string CVurnHardware::GetMacList() const { return std::string(); }
std::string CVurnHardware::GetPermanentMacList() const { return std::string(); }
std::string CVurnHardware::GetCpuIdText() const { return std::string(); }
std::string CVurnHardware::GetWindowsFolderTime() const { return "-1"; }
std::string CVurnHardware::GetSystemUuid() const { return std::string(); }
std::string CVurnHardware::GetBoardProduct() const { return std::string(); }

}  // namespace Vurn
