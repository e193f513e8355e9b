// Microsoft Virtual PC (and Hyper-V, which reports the same strings): the
// SMBIOS vendor and product of its machines.
#pragma once

#include <memory>

#include "hardware/smbios/dmi_decode.h"
#include "vm/virtual_machine.h"

namespace Vurn::Vm {

class CVirtualPC : public IVirtualMachine {
 public:
  // Loads the SMBIOS table once; without one neither test holds.
  // Within a call (call not null) the table is loaded once.
  explicit CVirtualPC(Vurn::Request::Call* call = nullptr);
  ~CVirtualPC() override;

  bool Detect() override;

 private:
  std::shared_ptr<Hardware::CDmiDecode> dmi_;
};

}  // namespace Vurn::Vm
