// The station's network identity for the DNA: a digest of its MAC addresses
// (or NetBIOS identity), kept between calls and, on request, between runs.
#pragma once

#include <cstdint>
#include <string>

#include "request/request_context.h"

namespace Vurn::Hardware {
class IVurnHardware;
}

namespace Vurn::Codec {
class SealKeys;
}

namespace Vurn::Genes {

// The bits of the run's flags that the network key follows.
enum NetworkKeyFlag : std::int32_t {
  // Kept between calls (when the flags are the same) and between runs in
  // the registry cache.
  kKeepNetworkKey = 0x08,
  // From the burned-in MAC addresses, the current ones when there are none.
  kBurnedInMacs = 0x10,
  // Inside a virtual machine, "vm" is added before the digest.
  kMarkVirtualMachine = 0x20,
  // Inside a virtual machine the key is "0".
  kNoKeyInVirtualMachine = 0x40,
};

// The network key of the station that hardware describes, insideVm when it
// runs in a virtual machine; kept sealed under keys, which also seal the
// registry cache of the option mode (read once per call, call not null).
std::string NetworkKey(Hardware::IVurnHardware& hardware, bool insideVm, Codec::SealKeys& keys,
                       const std::string& optionMode, std::int32_t flags, Request::Call* call = nullptr);

// Forgets the value kept for the process (tests that change the station).
void ResetNetworkKeyCache();

}  // namespace Vurn::Genes
