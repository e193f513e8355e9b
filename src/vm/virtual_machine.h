// Whether the station runs inside a virtual machine or under Wine, and of
// which kind. Each kind has one detector function; nothing is kept between
// calls, every answer reads the station afresh.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "request/request_context.h"

namespace Vurn::Vm {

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

// The detectors of kinds 1, 2, 3, 5 and 6 in this order, up to the first
// that recognises its environment (later ones are not run).
// Within a call (call not null) they share what the call's collectors read.
bool IsVirtualMachine(Request::Call* call = nullptr);
// The kind code of that first detector, or 0.
int GetVirtualMachineKind(Request::Call* call = nullptr);

// Runs the detector of kind once; false for any other code.
bool DetectVirtualMachine(int kind, Request::Call* call = nullptr);

using NamedAnswers = std::vector<std::pair<std::string, bool>>;

// Every detector of kinds 1 to 6 in kind order, by kind name (diagnostics);
// none stops the others.
NamedAnswers DetectorResults();

// The vendor block of a MAC list that holds exactly one address, as the
// detectors compare it. For a text of exactly 17 characters
// ("00:0C:29:AA:BB:CC"): its octets at characters 6-7, 3-4 and 0-1 followed
// by "00", read as one hexadecimal number, so the first octet lands in bits
// 8-15, the second in 16-23 and the third in 24-31 (00:0C:29 gives
// 0x290C0000). Any other length, or a non-hexadecimal character among those
// six, gives 0.
std::uint32_t MacOuiCode(const std::string& macListText);

// The vendor codes the detectors look for.
namespace MacOui {
constexpr std::uint32_t VmWareGenerated = 0x290C0000u;  // 00:0C:29
constexpr std::uint32_t VmWareStatic = 0x56500000u;     // 00:50:56
constexpr std::uint32_t VmWareLegacy = 0x69050000u;     // 00:05:69
constexpr std::uint32_t VirtualBox = 0x27000800u;       // 08:00:27
}  // namespace MacOui

// The model name of the first physical drive, where QEMU's emulated disk
// names itself: the first 38 characters of the 40-character model field of
// its IDENTIFY block, as the drive stores them (high byte of each word
// first, blanks kept), into model, whose 40 bytes are zeroed first. False
// when the drive cannot be opened or refuses the request. Within a call
// (call not null) the drive is opened once, for the disk serial's readers
// too.
constexpr unsigned kDrive0ModelSize = 40;
bool ReadDrive0Model(char (&model)[kDrive0ModelSize], Request::Call* call = nullptr);

}  // namespace Vurn::Vm
