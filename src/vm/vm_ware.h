// VMware: processor side effects of its hypervisor, its I/O backdoor, and
// the vendor strings and adapter block it gives its machines.
#pragma once

#include "hardware/smbios/dmi_decode.h"
#include "request/request_context.h"
#include "vm/virtual_machine.h"

namespace Vurn::Vm {

// The nine traces, over the SMBIOS table loaded once when it is made
// (without one the string traces do not hold). Within a call (call not
// null) the table and the adapters are read once.
class VmWareTraces {
 public:
  explicit VmWareTraces(Request::Call* call = nullptr);

  // The nine traces in order, up to the first that holds.
  bool AnyHolds() const;
  // Every trace's answer in order, all nine run, by name (diagnostics).
  NamedAnswers Answers() const;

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
  Hardware::CDmiDecode dmi_;
  Request::Call* call_;
};

// The nine traces' answers on this station, outside a call (diagnostics).
NamedAnswers VmWareTestResults();

}  // namespace Vurn::Vm
