#include "genes/station_call.h"

#include "options/station_key.h"
#include "vm/virtual_machine_kind.h"
#include "settings/built_in_seal.h"

namespace Vurn {

StationCall::StationCall()
    : keys_(BuiltInSealParams()), ownHardware_(std::make_unique<CVurnHardware>(&shared_)), hardware_(ownHardware_.get()) {}

StationCall::StationCall(IVurnHardware& hardware) : keys_(BuiltInSealParams()), hardware_(&hardware) {}

StationCall::~StationCall() { stationKey_.assign(stationKey_.size(), '\0'); }

const std::string& StationCall::StationKeyText() {
  if (!hasStationKey_) {
    stationKey_ = StationKey(*hardware_, keys_, 0);
    hasStationKey_ = true;
  }
  return stationKey_;
}

int StationCall::VirtualMachineKind() {
  if (vmKind_ < 0) vmKind_ = QV::System::GetVirtualMachineKind(&shared_);
  return vmKind_;
}

}  // namespace Vurn
