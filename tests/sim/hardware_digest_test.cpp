// The hardware digest: the parts chosen by the flags, in their fixed order,
// condensed by the checksum ("123456789" -> 3E543DF2, "a" -> 9FB08ED5,
// "abc" -> 5AFA2A22 in this system).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "codec/checksum.h"
#include "genes/hardware_digest.h"
#include "genes/station_call.h"
#include "hardware/vurn_hardware.h"
#include "platform/sim/registry/station_registry.h"
#include "portable/fake_hardware.h"
#include "station_fixture.h"
#include "vm_station_edits.h"

namespace Sim = Vurn::Platform::Sim;

namespace {

using Vurn::Codec::Crc32Hex;

// The UUID and the board join to "123456789", so flags 0x0C give 3E543DF2 when the UUID comes
// first. The CPUID text has eight fields, each ending in "|", so that the loss of the seventh
// shows.
FakeHardware Parts() {
  FakeHardware h;
  h.uuid = "1234";
  h.board = "56789";
  h.folder = "abc";
  h.cpuid = "1|2|3|4|5|6|7|8|";
  h.disk = "a";
  return h;
}

struct DigestCase {
  std::int32_t flags;
  std::string expected;
};
// GoogleTest finds this by argument-dependent lookup and shows a failing case by its flags instead
// of by its raw bytes.
void PrintTo(const DigestCase& c, std::ostream* os) { *os << "flags " << c.flags; }

// Without the seventh field, and "0" for no virtual machine.
const std::string kCpuid = "1|2|3|4|5|6|8|";
// From these rows: 0x01 is the CPUID, 0x02 the disk, 0x04 the UUID, 0x08 the board, 0x10 the
// folder and 0x20 the virtual machine kind. The parts join in another order than their bits: 0x15
// gives UUID, folder, CPUID. With no part chosen the digest is FFFFFFFF, not an empty text. The
// table copies kCpuid while it is initialised, so kCpuid must stay defined above it.
const DigestCase kDigestCases[] = {
    {0x00, "FFFFFFFF"},
    {0x0C, "3E543DF2"},  // the UUID before the board
    {0x02, "9FB08ED5"},
    {0x10, "5AFA2A22"},
    {0x01, Crc32Hex(kCpuid)},
    {0x20, Crc32Hex("0")},
    {0x3F, Crc32Hex("1234" "56789" "abc" + kCpuid + "a" "0")},
    {0x27, Crc32Hex("1234" + kCpuid + "a" "0")},
    {0x3A, Crc32Hex("56789" "abc" "a" "0")},
    {0x15, Crc32Hex("1234" "abc" + kCpuid)},
    {static_cast<std::int32_t>(0xFFFFFFC0u), "FFFFFFFF"},  // bits that name no part
};

class HardwareDigestOfParts : public ::testing::TestWithParam<DigestCase> {};

TEST_P(HardwareDigestOfParts, ConcatenatesTheChosenPartsInOrder) {
  StationTest t(Sim::MakeDefaultStation());
  FakeHardware hardware = Parts();
  EXPECT_EQ(Vurn::Genes::HardwareDigest(hardware, 0, GetParam().flags), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Flags, HardwareDigestOfParts, ::testing::ValuesIn(kDigestCases));

TEST(HardwareDigest, AsksTheFacadeOnlyForTheChosenParts) {
  StationTest t(Sim::MakeDefaultStation());
  FakeHardware hardware = Parts();
  Vurn::Genes::HardwareDigest(hardware, 0, 0);
  // The counts add up over both calls, so this zero is what lets the 2 below belong to the second
  // call alone.
  EXPECT_EQ(hardware.AskedInAll(), 0);
  Vurn::Genes::HardwareDigest(hardware, 0, 0x0C);
  EXPECT_EQ(hardware.AskedInAll(), 2);
  EXPECT_EQ(hardware.Asked("uuid"), 1);
  EXPECT_EQ(hardware.Asked("board"), 1);
}

struct VmCase {
  const char* name;
  std::function<void(Sim::Station&)> edit;
  const char* kind;
};
void PrintTo(const VmCase& c, std::ostream* os) { *os << c.name; }

const VmCase kVmCases[] = {
    {"Desktop", [](Sim::Station&) {}, "0"},
    {"VmWare", [](Sim::Station& s) { VmStations::SetSystem(s, "VMware, Inc.", "VMware Virtual Platform"); }, "1"},
    {"VirtualBox",
     [](Sim::Station& s) {
       VmStations::SetBiosValue(s, "SystemBiosVersion", Sim::RegistryValue::MultiText({"VBOX   - 1"}));
     },
     "3"},
    {"Wine", [](Sim::Station& s) { VmStations::RunUnderWine(s); }, "5"},
};

class HardwareDigestOfVmKind : public ::testing::TestWithParam<VmCase> {};

TEST_P(HardwareDigestOfVmKind, IsTheKindCodeAsText) {
  auto station = Sim::MakeDefaultStation();
  // The edit comes before StationTest takes the station, so the detection runs on the changed
  // machine.
  GetParam().edit(*station);
  StationTest t(station);
  FakeHardware hardware;
  Vurn::Genes::StationCall call(hardware);
  // Just bit 0x20 is set, so the fake's unset parts stay out of the sum. The kind goes in as a
  // number and is digested as its decimal text: VirtualBox gives the checksum of "3".
  EXPECT_EQ(Vurn::Genes::HardwareDigest(hardware, call.VirtualMachineKind(), 0x20), Crc32Hex(GetParam().kind));
}

INSTANTIATE_TEST_SUITE_P(Stations, HardwareDigestOfVmKind, ::testing::ValuesIn(kVmCases),
                         [](const ::testing::TestParamInfo<VmCase>& info) { return std::string(info.param.name); });

TEST(HardwareDigest, OfAFacadeOnTheStation) {
  StationTest t(Sim::MakeDefaultStation());
  // Here the parts come from the real facade; one flag per call makes a mismatch point to one
  // part.
  Vurn::Hardware::CVurnHardware facade;
  // The default station's SMBIOS system UUID and baseboard product.
  EXPECT_EQ(Vurn::Genes::HardwareDigest(facade, 0, 0x04), Crc32Hex("5D2C4A1E-8B3F-4E07-9C61-2A7D4F0E8B13"));
  EXPECT_EQ(Vurn::Genes::HardwareDigest(facade, 0, 0x08), Crc32Hex("0KRC95"));
}

}  // namespace
