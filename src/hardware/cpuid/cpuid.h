// The processor's identification for the station's DNA: six CPUID leaves in
// a table of 25 numbers, rendered as one text.
#pragma once

#include <cstdint>
#include <string>

namespace Vurn::Hardware {

class CCpuid {
 public:
  static constexpr int kValueCount = 25;
  // Closes each group of registers in the table.
  static constexpr std::uint32_t kGroupMarker = 9;

  CCpuid();
  virtual ~CCpuid();

  // CPUID with EAX = leaf; registers[] receives EAX, EBX, ECX, EDX.
  void Query(std::uint32_t leaf, std::uint32_t registers[4]) const;

  // Leaf 0 (all four registers) at 0..3, marker at 4.
  void ReadVendor();
  // Leaf 1 EAX, EBX, ECX at 5..7, marker at 8.
  void ReadSignature();
  // Leaves 0x80000002..0x80000004 at 9..22 with markers at 13, 18 and 23.
  // A processor whose highest extended leaf is not above 0x80000003 leaves
  // the registers of leaf 0x80000000 itself at 9..12.
  void ReadBrand();
  void ReadAll();

  // ReadAll, then every value as a signed 32-bit decimal followed by "|".
  std::string ToText();

  std::uint32_t Value(int index) const { return values_[index]; }

 private:
  std::uint32_t values_[kValueCount];
};

// A fresh reader's text; nothing is kept between calls.
std::string ReadCpuIdText();

}  // namespace Vurn::Hardware
