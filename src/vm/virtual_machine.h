// Whether the station runs inside a virtual machine or under Wine, and of
// which kind. Each kind has its own detector behind one small interface;
// nothing is kept between calls, every answer reads the station afresh.
#pragma once

namespace Vurn::Vm {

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

}  // namespace Vurn::Vm
