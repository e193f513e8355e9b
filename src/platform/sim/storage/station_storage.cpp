// The default station's storage, and the registration of the simulated
// storage services beside it, so that they are linked whenever a station is.
#include "platform/sim/storage/station_storage.h"

#include "platform/sim/station.h"
#include "platform/sim/storage/identify_block.h"
#include "platform/sim/storage/profile_storage.h"
#include "platform/sim/storage/sim_storage_devices.h"

namespace Vurn::Platform::Sim {

StorageState::StorageState() {
  const std::vector<std::uint8_t> block = MakeIdentifyBlock("     WD-WCC6Y7KJ1D3F", "01.01A01", "WDC WD10EZEX-08WN4A0");
  DriveState drive;
  drive.identify = block;
  drives[0] = drive;
  ScsiPortState port;
  port.identify[0] = block;
  scsiPorts[0] = port;
}

namespace {

const ProfileSectionRegistration kStorageSection("storage", &LoadStorageSection);
const DeviceResolverRegistration kStorageDevices(&ResolveStorageDevice);

}  // namespace
}  // namespace Vurn::Platform::Sim
