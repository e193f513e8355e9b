/*
 * Sets up what one call shares, then finds the station key and the virtual machine kind when first
 * asked and keeps both for later questions.
 */
#include "genes/station_call.h"

#include "options/station_key.h"
#include "vm/virtual_machine.h"
#include "settings/built_in_seal.h"

namespace Vurn::Genes {

StationCall::StationCall()
    : keys_(Settings::BuiltInSealParams()),
      ownHardware_(std::make_unique<Hardware::CVurnHardware>(&shared_)),
      hardware_(ownHardware_.get()) {}

StationCall::StationCall(Hardware::IVurnHardware& hardware)
    : keys_(Settings::BuiltInSealParams()), hardware_(&hardware) {}

StationCall::~StationCall() { stationKey_.assign(stationKey_.size(), '\0'); }

const std::string& StationCall::StationKeyText() {
  // The flag, not the text, marks the key as computed, so an empty key is kept too.
  if (!hasStationKey_) {
    stationKey_ = Vurn::Options::StationKey(*hardware_, keys_, 0);
    hasStationKey_ = true;
  }
  return stationKey_;
}

int StationCall::VirtualMachineKind() {
  // Asked through shared_, so a facade given by a test has no say here.
  if (vmKind_ < 0) vmKind_ = Vurn::Vm::GetVirtualMachineKind(&shared_);
  return vmKind_;
}

}  // namespace Vurn::Genes
