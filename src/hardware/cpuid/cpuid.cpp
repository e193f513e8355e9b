/*
 * Asks the processor for its identification leaves, lays the registers out at fixed places in one
 * table and prints that table as text. ToText reads everything afresh before it prints, so it
 * needs no earlier call, while Value shows only what the Read methods have stored so far.
 */
#include "hardware/cpuid/cpuid.h"

#include "platform/x86.h"

namespace Vurn::Hardware {
namespace {

constexpr std::uint32_t kVendorLeaf = 0x00000000u;
constexpr std::uint32_t kSignatureLeaf = 0x00000001u;
constexpr std::uint32_t kHighestExtendedLeaf = 0x80000000u;
constexpr std::uint32_t kBrandLeaf1 = 0x80000002u;
constexpr std::uint32_t kBrandLeaf2 = 0x80000003u;
constexpr std::uint32_t kBrandLeaf3 = 0x80000004u;

}  // namespace

// The zeroes matter for index 24: no Read method writes it, so the text ends with "0|".
CCpuid::CCpuid() : values_{} {}

CCpuid::~CCpuid() = default;

void CCpuid::Query(std::uint32_t leaf, std::uint32_t registers[4]) const {
  const Platform::CpuRegisters regs = Platform::CpuId(leaf);
  registers[0] = regs.eax;
  registers[1] = regs.ebx;
  registers[2] = regs.ecx;
  registers[3] = regs.edx;
}

void CCpuid::ReadVendor() {
  Query(kVendorLeaf, &values_[0]);
  values_[4] = kGroupMarker;
}

void CCpuid::ReadSignature() {
  std::uint32_t registers[4];
  Query(kSignatureLeaf, registers);
  // EDX (feature flags) is not part of the identification.
  values_[5] = registers[0];
  // EBX holds the initial APIC ID in its top byte, so this value can differ between two reads on
  // one machine.
  values_[6] = registers[1];
  values_[7] = registers[2];
  values_[8] = kGroupMarker;
}

void CCpuid::ReadBrand() {
  std::uint32_t registers[4];
  Query(kHighestExtendedLeaf, registers);
  // A highest leaf of 0x80000004 passes and its registers are overwritten; 0x80000003 does not.
  if (registers[0] > kBrandLeaf2) Query(kBrandLeaf1, registers);
  for (int i = 0; i < 4; ++i) values_[9 + i] = registers[i];
  values_[13] = kGroupMarker;
  Query(kBrandLeaf2, &values_[14]);
  values_[18] = kGroupMarker;
  Query(kBrandLeaf3, &values_[19]);
  values_[23] = kGroupMarker;
}

void CCpuid::ReadAll() {
  ReadVendor();
  ReadSignature();
  ReadBrand();
}

std::string CCpuid::ToText() {
  ReadAll();
  std::string text;
  for (std::uint32_t value : values_) {
    // The cast makes values with the top bit set negative: 0x80000008 prints as -2147483640.
    // Printing them unsigned would change every checksum taken of the text.
    text += std::to_string(static_cast<std::int32_t>(value));
    text += '|';
  }
  return text;
}

std::string ReadCpuIdText() {
  CCpuid reader;
  return reader.ToText();
}

}  // namespace Vurn::Hardware
