// VMware: processor side effects of its hypervisor, its I/O backdoor, and
// the vendor strings and adapter block it gives its machines.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hardware/smbios/dmi_decode.h"
#include "vm/virtual_machine.h"

namespace Vurn::Vm {

class CVmWare : public IVirtualMachine {
 public:
  // Loads the SMBIOS table once; without one the string tests do not hold.
  // Within a call (call not null) the table and the adapters are read once.
  explicit CVmWare(Vurn::Request::Call* call = nullptr);
  ~CVmWare() override;

  // The nine tests in order, up to the first that holds.
  bool Detect() override;

  // Every test's answer in order, all nine run, by test name (diagnostics).
  std::vector<std::pair<std::string, bool>> TestResults() const;

  bool BackdoorVersionAnswers() const;
  bool IdtBaseIsHigh() const;
  bool GdtBaseIsHigh() const;
  bool LdtSelectorIsSet() const;
  bool BackdoorMemorySizeAnswers() const;
  bool TaskRegisterIs4000() const;
  bool SmbiosManufacturerIsVmWare() const;
  bool MacVendorIsVmWare() const;
  bool SmbiosProductIsVmWare() const;

 private:
  std::shared_ptr<Hardware::CDmiDecode> dmi_;
  Vurn::Request::Call* call_;
};

}  // namespace Vurn::Vm
