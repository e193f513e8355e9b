// What one call of the library has learnt, for that call only: the hardware
// facade it asks, the seal keys it has scheduled and the station key. The
// pipeline owns one for each call and hands it, or the part each needs, to
// the genes, the options, the state file and the report; nothing of it
// outlives the call.
#pragma once

#include <memory>
#include <string>

#include "codec/seal_key.h"
#include "hardware/vurn_hardware.h"
#include "request/request_context.h"

namespace Vurn::Genes {

class StationCall {
 public:
  // A call on the station as it is: with a facade of its own.
  StationCall();
  // A call that asks the facade given, which must outlive it (tests).
  explicit StationCall(Hardware::IVurnHardware& hardware);
  ~StationCall();
  StationCall(const StationCall&) = delete;
  StationCall& operator=(const StationCall&) = delete;

  Hardware::IVurnHardware& Hardware() { return *hardware_; }
  // What the collectors of the call share (the registry, the libraries, the
  // process list, the SMBIOS table), for those the genes ask directly.
  Request::Call* Shared() { return &shared_; }
  Codec::SealKeys& Keys() { return keys_; }
  // The station key, computed on the first question of the call.
  const std::string& StationKeyText();
  // The kind of virtual machine the station runs in (0 for none), detected
  // on the first question of the call.
  int VirtualMachineKind();

 private:
  // What the collectors of the call share; made first, released last.
  Request::Call shared_;
  Codec::SealKeys keys_;
  std::unique_ptr<Hardware::CVurnHardware> ownHardware_;
  Hardware::IVurnHardware* hardware_;
  std::string stationKey_;
  bool hasStationKey_ = false;
  int vmKind_ = -1;
};

}  // namespace Vurn::Genes
