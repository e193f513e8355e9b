#include "vm/virtual_pc.h"

#include "codec/ascii_lower.h"

namespace QV::System {

CVirtualPC::CVirtualPC(Vurn::Request::Call* call) : dmi_(std::make_shared<Hardware::CDmiDecode>()) {
  dmi_->Load(call);
}

CVirtualPC::~CVirtualPC() = default;

bool CVirtualPC::Detect() {
  return Util::LowerAscii(dmi_->GetSystemManufacturer()) == "microsoft corporation" ||
         Util::LowerAscii(dmi_->GetSystemProductName()) == "virtual machine";
}

}  // namespace QV::System
