/*
 * Compares the lowercased SMBIOS manufacturer and product with two fixed strings, either match
 * being enough; the constructor loads the table those comparisons read.
 */
#include "vm/virtual_pc.h"

#include "codec/ascii_lower.h"

namespace Vurn::Vm {

CVirtualPC::CVirtualPC(Vurn::Request::Call* call) : dmi_(std::make_shared<Hardware::CDmiDecode>()) {
  dmi_->Load(call);
}

CVirtualPC::~CVirtualPC() = default;

bool CVirtualPC::Detect() {
  return Codec::LowerAscii(dmi_->GetSystemManufacturer()) == "microsoft corporation" ||
         Codec::LowerAscii(dmi_->GetSystemProductName()) == "virtual machine";
}

}  // namespace Vurn::Vm
