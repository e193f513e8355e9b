/*
 * Gathers detector answers into lists of name and answer, for the VMware tests and for a fixed
 * table of kinds run row by row.
 */
#include "vm/vm_test_results.h"

#include "vm/create_virtual_machine.h"
#include "vm/virtual_machine.h"
#include "vm/vm_ware.h"

namespace Vurn::Vm {

NamedAnswers VmWareTestResults() { return CVmWare().TestResults(); }

NamedAnswers DetectorResults() {
  static const std::pair<int, const char*> kDetectors[] = {
      {VmKind::VmWare, "CVmWare"}, {VmKind::VirtualPc, "CVirtualPC"}, {VmKind::VirtualBox, "CVirtualBox"},
      {VmKind::General, "CVmGeneral"}, {VmKind::Wine, "CWine"},       {VmKind::QEmu, "CQEmu"},
  };
  NamedAnswers results;
  // The call argument stays null, so these detectors run outside a call.
  for (const auto& detector : kDetectors) results.emplace_back(detector.second, DetectVirtualMachine(detector.first));
  return results;
}

}  // namespace Vurn::Vm
