// Whether the station runs inside a virtual machine or under Wine, and of
// which kind. Each kind has its own detector behind one small interface;
// nothing is kept between calls, every answer reads the station afresh.
#pragma once

#include <memory>

namespace QV::System {

class IVirtualMachine {
 public:
  virtual ~IVirtualMachine() = default;
  // True when this detector recognises its environment.
  virtual bool Detect() = 0;
};

// Kind codes, as the hardware digest renders them in decimal.
namespace VmKind {
constexpr int None = 0;
constexpr int VmWare = 1;
constexpr int VirtualPc = 2;
constexpr int VirtualBox = 3;
constexpr int General = 4;  // answers true everywhere; never aggregated
constexpr int Wine = 5;
constexpr int QEmu = 6;
}  // namespace VmKind

// A new detector of the kind; empty for any other code.
std::shared_ptr<IVirtualMachine> CreateVirtualMachine(int kind);

// Creates the detector, asks it once and releases it; false for any other code.
bool DetectVirtualMachine(int kind);

// The detectors of kinds 1, 2, 3, 5 and 6 in this order, up to the first
// that recognises its environment (later ones are not run).
bool IsVirtualMachine();
// The kind code of that first detector, or 0.
int GetVirtualMachineKind();

}  // namespace QV::System
