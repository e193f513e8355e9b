// Which kind of virtual machine the station is taken for: each detector on
// the traces of its product, the order of the aggregates, and what one
// answer costs and leaves open.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "hardware/smbios/dmi_decode.h"
#include "platform/sim/cpu/station_cpu.h"
#include "platform/sim/registry/station_registry.h"
#include "platform/sim/storage/identify_block.h"
#include "platform/sim/storage/station_storage.h"
#include "genes/station_call.h"
#include "station_fixture.h"
#include "vm/virtual_machine.h"
#include "vm_station_edits.h"

namespace Sim = Vurn::Platform::Sim;

namespace {

using namespace VmStations;
using Vurn::Vm::VmKind::None;
using Edit = std::function<void(Sim::Station&)>;
using Sim::RegistryValue;

constexpr int kVmWare = 1;
constexpr int kVirtualPc = 2;
constexpr int kVirtualBox = 3;
constexpr int kWine = 5;
constexpr int kQEmu = 6;

struct Case {
  const char* name;
  Edit edit;
  int kind;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

void VmWareVendor(Sim::Station& s) { SetSystem(s, "VMware, Inc.", "VMware Virtual Platform"); }
void VirtualBoxBios(Sim::Station& s) {
  SetBiosValue(s, "SystemBiosVersion", RegistryValue::MultiText({"VBOX   - 1", "Sun"}));
}

const Case kCases[] = {
    {"Desktop", [](Sim::Station&) {}, None},
    {"VmWareVendor", VmWareVendor, kVmWare},
    {"VmWareVendorWithoutComma", [](Sim::Station& s) { SetSystem(s, "VMware Inc", "OptiStation 7010"); }, None},
    {"VmWareBackdoor", [](Sim::Station& s) { s.cpu.backdoor = Sim::CpuState::Backdoor{6, 0x564D5868u, 0}; },
     kVmWare},
    {"VirtualPcVendor", [](Sim::Station& s) { SetSystem(s, "Microsoft Corporation", "OptiStation 7010"); },
     kVirtualPc},
    {"VirtualPcProduct", [](Sim::Station& s) { SetSystem(s, "Northwind Systems", "VIRTUAL MACHINE"); }, kVirtualPc},
    {"VirtualPcProductWithVersion", [](Sim::Station& s) { SetSystem(s, "Northwind Systems", "Virtual Machine 7"); },
     None},
    {"VirtualBoxSystemBios", VirtualBoxBios, kVirtualBox},
    {"VirtualBoxSystemBiosPlainText",
     [](Sim::Station& s) { SetBiosValue(s, "SystemBiosVersion", RegistryValue::Text("VirtualBox vbox 1.2")); },
     kVirtualBox},
    // Only the first string of a multi-string value is read.
    {"VirtualBoxInSecondString",
     [](Sim::Station& s) { SetBiosValue(s, "SystemBiosVersion", RegistryValue::MultiText({"NWS - 1", "VBOX - 1"})); },
     None},
    // Binary data is never taken for text.
    {"VirtualBoxAsBinary",
     [](Sim::Station& s) { SetBiosValue(s, "SystemBiosVersion", RegistryValue::Binary({'V', 'B', 'O', 'X', 0})); },
     None},
    {"VirtualBoxVideoBios",
     [](Sim::Station& s) {
       SetBiosValue(s, "VideoBiosVersion", RegistryValue::MultiText({"Oracle VM VirtualBox Video BIOS", "x"}));
     },
     kVirtualBox},
    // "vbox" is the system BIOS's word; the video BIOS must spell it out.
    {"VideoBiosSaysOnlyVbox",
     [](Sim::Station& s) { SetBiosValue(s, "VideoBiosVersion", RegistryValue::MultiText({"VBOX VGA"})); }, None},
    {"BiosKeyMissing",
     [](Sim::Station& s) { s.registry.RemoveKey(Sim::Hive::LocalMachine, "HARDWARE\\DESCRIPTION\\System"); }, None},
    {"VirtualBoxMacOnNt4", [](Sim::Station& s) { Nt4WithAdapters(s, {"08:00:27:9A:0B:11"}); }, kVirtualBox},
    {"VirtualBoxMacBesideAnother",
     [](Sim::Station& s) { Nt4WithAdapters(s, {"08:00:27:9A:0B:11", "00:1B:21:3A:5C:7E"}); }, None},
    {"VirtualBoxMacFilteredElsewhere", [](Sim::Station& s) { AdapterAddress(s, "08:00:27:9A:0B:11"); }, None},
    {"VmWareMacOnNt4", [](Sim::Station& s) { Nt4WithAdapters(s, {"00:50:56:C0:00:08"}); }, kVmWare},
    {"Wine", [](Sim::Station& s) { RunUnderWine(s); }, kWine},
    {"WineVersionOnly", [](Sim::Station& s) { RunUnderWine(s, true, false); }, kWine},
    {"WineFileNamesOnly", [](Sim::Station& s) { RunUnderWine(s, false, true); }, kWine},
    {"QEmuDisk", [](Sim::Station& s) { Drive0Model(s, "QEMU HARDDISK"); }, kQEmu},
    {"QEmuDiskLowerCase", [](Sim::Station& s) { Drive0Model(s, "qemu harddisk"); }, kQEmu},
    {"QEmuDvdIsNoDisk", [](Sim::Station& s) { Drive0Model(s, "QEMU DVD-ROM"); }, None},
    // Without the rights to open the drive its model is not seen.
    {"QEmuDiskNotAdministrator",
     [](Sim::Station& s) {
       Drive0Model(s, "QEMU HARDDISK");
       s.isAdministrator = false;
     },
     None},
    {"QEmuDiskOnSecondDrive",
     [](Sim::Station& s) {
       s.isAdministrator = true;
       s.storage.drives[1] = s.storage.drives.at(0);
       s.storage.drives[1].identify = Sim::MakeIdentifyBlock("QM00002", "2.5+", "QEMU HARDDISK");
     },
     None},
    // The first detector in order wins.
    {"VmWareAndVirtualBox",
     [](Sim::Station& s) {
       VmWareVendor(s);
       VirtualBoxBios(s);
     },
     kVmWare},
    {"VirtualPcAndVmWareBackdoor",
     [](Sim::Station& s) {
       SetSystem(s, "Microsoft Corporation", "Virtual Machine");
       s.cpu.taskRegister = 0x4000;
     },
     kVmWare},
    {"VirtualBoxUnderWine",
     [](Sim::Station& s) {
       VirtualBoxBios(s);
       RunUnderWine(s);
     },
     kVirtualBox},
    {"WineOnQEmu",
     [](Sim::Station& s) {
       RunUnderWine(s);
       Drive0Model(s, "QEMU HARDDISK");
     },
     kWine},
};

class VirtualMachineKinds : public ::testing::TestWithParam<Case> {};

TEST_P(VirtualMachineKinds, FirstDetectorInOrderNamesTheKind) {
  auto s = Sim::MakeDefaultStation();
  GetParam().edit(*s);
  StationTest t(s);
  const int handles = t.station().openHandles;
  EXPECT_EQ(Vurn::Vm::GetVirtualMachineKind(), GetParam().kind);
  EXPECT_EQ(Vurn::Vm::IsVirtualMachine(), GetParam().kind != None);
  if (GetParam().kind != None) {
    EXPECT_TRUE(Vurn::Vm::DetectVirtualMachine(GetParam().kind));
  }
  // The catch-all answers everywhere, and is never what the aggregates name.
  EXPECT_TRUE(Vurn::Vm::DetectVirtualMachine(4));
  EXPECT_EQ(t.station().openHandles, handles);
}

INSTANTIATE_TEST_SUITE_P(Stations, VirtualMachineKinds, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(VirtualMachine, OnlyKindsOneToSixHaveADetector) {
  StationTest t(Sim::MakeDefaultStation());
  for (int kind : {-1, 0, 7, 256}) EXPECT_FALSE(Vurn::Vm::DetectVirtualMachine(kind)) << kind;
}

TEST(VirtualMachine, DetectorResultsNameEveryKindInKindOrder) {
  auto s = Sim::MakeDefaultStation();
  RunUnderWine(*s);
  VirtualBoxBios(*s);
  StationTest t(s);
  const Vurn::Vm::NamedAnswers expected = {{"vmware", false}, {"virtual_pc", false}, {"virtual_box", true},
                                           {"general", true}, {"wine", true},           {"qemu", false}};
  EXPECT_EQ(Vurn::Vm::DetectorResults(), expected);
}

// A full negative answer: two table loads, two registry reads, one drive
// request and the two refused backdoor queries.
TEST(VirtualMachine, ANegativeAnswerAsksEachSourceOnceOrTwice) {
  auto s = Sim::MakeDefaultStation();
  s->isAdministrator = true;
  StationTest t(s);
  EXPECT_EQ(Vurn::Vm::GetVirtualMachineKind(), None);
  EXPECT_EQ(t.station().calls.Count("GetSystemFirmwareTable"), 4);  // size, then data, per table load
  EXPECT_EQ(t.station().calls.Count("RegOpenKeyExA"), 2);
  EXPECT_EQ(t.station().calls.Count("CreateFileA"), 1);
  EXPECT_EQ(t.station().calls.Count("IN"), 2);
}

// Within one call of the library the kind is detected once, on its first
// question, and the SMBIOS table is loaded once for the detection and the
// facade; the next call asks again.
TEST(VirtualMachine, OneCallDetectsOnceAndLoadsTheTableOnce) {
  auto s = Sim::MakeDefaultStation();
  s->isAdministrator = true;
  StationTest t(s);
  for (int round = 1; round <= 2; ++round) {
    Vurn::Genes::StationCall call;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(call.VirtualMachineKind(), None);
      Vurn::Hardware::CDmiDecode decoder;
      decoder.Load(call.Shared());
      EXPECT_EQ(decoder.GetSystemManufacturer(), "Northwind Systems");
    }
    EXPECT_EQ(call.Hardware().GetSystemUuid().empty(), false);
    EXPECT_EQ(t.station().calls.Count("GetSystemFirmwareTable"), 2 * round);  // size, then data
    EXPECT_EQ(t.station().calls.Count("IN"), 2 * round);
    EXPECT_EQ(t.station().calls.Count("CreateFileA"), round);
  }
}

// VirtualBox (the registry) and QEMU (the drive) come after VMware.
TEST(VirtualMachine, LaterDetectorsAreNotRunOnceOneAnswers) {
  auto s = Sim::MakeDefaultStation();
  VmWareVendor(*s);
  s->isAdministrator = true;
  StationTest t(s);
  EXPECT_TRUE(Vurn::Vm::IsVirtualMachine());
  EXPECT_EQ(t.station().calls.Count("RegOpenKeyExA"), 0);
  EXPECT_EQ(t.station().calls.Count("CreateFileA"), 0);
}

// Nothing is kept: the next question reads the changed station.
TEST(VirtualMachine, EveryAnswerReadsTheStationAfresh) {
  auto s = Sim::MakeDefaultStation();
  StationTest t(s);
  EXPECT_EQ(Vurn::Vm::GetVirtualMachineKind(), None);
  RunUnderWine(*s);
  EXPECT_EQ(Vurn::Vm::GetVirtualMachineKind(), kWine);
  VirtualBoxBios(*s);
  EXPECT_EQ(Vurn::Vm::GetVirtualMachineKind(), kVirtualBox);
  VmWareVendor(*s);
  EXPECT_EQ(Vurn::Vm::GetVirtualMachineKind(), kVmWare);
}

// --- the drive's model ------------------------------------------------------

std::string ModelText(const char (&model)[Vurn::Vm::kDrive0ModelSize]) {
  return std::string(model, sizeof model);
}

TEST(ReadDrive0Model, TakesThirtyEightCharactersAndKeepsTheBlanks) {
  struct ModelCase {
    const char* model;
    std::string expected;  // all 40 bytes
  };
  const ModelCase cases[] = {
      {"QEMU HARDDISK", std::string("QEMU HARDDISK") + std::string(25, ' ') + std::string(2, '\0')},
      // The whole field holds 40; the last word is never read.
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-*/", std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-") +
                                                       std::string(2, '\0')},
      {"", std::string(38, ' ') + std::string(2, '\0')},
  };
  for (const ModelCase& c : cases) {
    auto s = Sim::MakeDefaultStation();
    Drive0Model(*s, c.model);
    StationTest t(s);
    char model[Vurn::Vm::kDrive0ModelSize];
    ASSERT_TRUE(Vurn::Vm::ReadDrive0Model(model)) << c.model;
    EXPECT_EQ(ModelText(model), c.expected) << c.model;
  }
}

// The request is the exact one the driver documents; drivers that are
// stricter about the buffer size still answer it, a driver that wants a
// longer request or has no drive 0 does not.
TEST(ReadDrive0Model, FailsWithoutADriveThatAnswers) {
  struct DriveCase {
    const char* name;
    Edit edit;
    bool answers;
  };
  const DriveCase cases[] = {
      {"Answers", [](Sim::Station&) {}, true},
      {"WantsTheBufferSize", [](Sim::Station& s) { s.storage.drives.at(0).requiresBufferSize = true; }, true},
      {"WantsTheWholeRequest", [](Sim::Station& s) { s.storage.drives.at(0).minimumInputLength = 33; }, false},
      {"RefusesIdentify", [](Sim::Station& s) { s.storage.drives.at(0).answersIdentify = false; }, false},
      {"AbortsIdentify", [](Sim::Station& s) { s.storage.drives.at(0).identify.clear(); }, false},
      {"NoDriveZero", [](Sim::Station& s) { s.storage.drives.clear(); }, false},
      {"NotAdministrator", [](Sim::Station& s) { s.isAdministrator = false; }, false},
  };
  for (const DriveCase& c : cases) {
    auto s = Sim::MakeDefaultStation();
    Drive0Model(*s, "QEMU HARDDISK");
    c.edit(*s);
    StationTest t(s);
    const int handles = t.station().openHandles;
    char model[Vurn::Vm::kDrive0ModelSize];
    std::memset(model, 'x', sizeof model);
    EXPECT_EQ(Vurn::Vm::ReadDrive0Model(model), c.answers) << c.name;
    if (!c.answers) {
      EXPECT_EQ(ModelText(model), std::string(40, '\0')) << c.name;
    }
    EXPECT_EQ(t.station().openHandles, handles) << c.name;
  }
}

// An IDENTIFY block cut short leaves NUL where the drive sent nothing.
TEST(ReadDrive0Model, EveryTruncationOfTheBlock) {
  const std::string name = "QEMU HARDDISK                          ";  // the field as sent, 40 characters
  const std::vector<std::uint8_t> block = Sim::MakeIdentifyBlock("QM00001", "2.5+", "QEMU HARDDISK");
  for (std::size_t size = 1; size <= block.size(); ++size) {
    auto s = Sim::MakeDefaultStation();
    s->isAdministrator = true;
    s->storage.drives.at(0).identify.assign(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(size));
    StationTest t(s);
    char model[Vurn::Vm::kDrive0ModelSize];
    ASSERT_TRUE(Vurn::Vm::ReadDrive0Model(model)) << size;
    // Word 27 starts at byte 54; each whole word sent gives two characters.
    const std::size_t words = size <= 54 ? 0 : std::min<std::size_t>((size - 54) / 2, 19);
    EXPECT_EQ(std::string(model, strnlen(model, sizeof model)), name.substr(0, 2 * words)) << size;
    EXPECT_EQ(model[38], '\0');
    EXPECT_EQ(model[39], '\0');
  }
}

}  // namespace
