// The drive serial against simulated stations: the three methods in turn,
// each answering or refusing, administrator or not, and the devices'
// handles released after every read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hardware/disks/disk_serial.h"
#include "platform/sim/station.h"
#include "platform/sim/storage/station_storage.h"
#include "portable/identify_test_support.h"
#include "station_fixture.h"

namespace Sim = Vurn::Platform::Sim;

namespace {

using Vurn::Hardware::DiskIdentity;
using Vurn::Hardware::GetDiskSerialNumber;
using Vurn::Hardware::ReadDiskIdentity;

const std::string kDriveSerial = "    WD1234567890ABCD";
const std::string kPortSerial = "PORT0000000000000001";
const std::string kPacketSerial = "ATAPI000000000000042";

class DiskSerial : public StationFixture {
 protected:
  DiskSerial() {
    station().isAdministrator = true;
    drive().identify = IdentifyTest::Block(kDriveSerial, "1.0", "DRIVE MODEL");
    port().identify[0] = IdentifyTest::Block(kPortSerial, "2.0", "PORT MODEL");
  }

  Sim::DriveState& drive() { return station().storage.drives[0]; }
  Sim::ScsiPortState& port() { return station().storage.scsiPorts[0]; }
};

TEST_F(DiskSerial, TheDefaultStationsDiskForAnAdministrator) {
  auto station = Sim::MakeDefaultStation();
  station->isAdministrator = true;
  StationTest scope(station);
  DiskIdentity identity;
  std::memset(&identity, 0, sizeof identity);
  ASSERT_TRUE(ReadDiskIdentity(identity));
  EXPECT_EQ(std::string(identity.serial), "     WD-WCC6Y7KJ1D3F");
  EXPECT_EQ(std::string(identity.model), "WDC WD10EZEX-08WN4A0");
  EXPECT_EQ(std::string(identity.revision), "01.01A01");
  EXPECT_EQ(station->openHandles, 0);
  // The first method answered: one device opened.
  EXPECT_EQ(station->calls.Count("CreateFileA"), 1);
}

// Each drive behaviour lets some methods through and not others; the port's
// disk has a serial of its own, so the answer tells which method won.
TEST_F(DiskSerial, TriesTheMethodsInTurn) {
  struct Case {
    const char* name;
    std::function<void(Sim::Station&)> setup;
    std::string serial;
  };
  const Case cases[] = {
      {"the full SMART request answers", [](Sim::Station&) {}, kDriveSerial},
      // A driver that takes cBufferSize at its word refuses the minimal
      // request; the full one still answers.
      {"only the full request answers", [](Sim::Station& s) { s.storage.drives[0].requiresBufferSize = true; },
       kDriveSerial},
      // A driver that wants all 33 request bytes refuses the full request,
      // which sends 32; the minimal one sends 33.
      {"only the minimal request answers", [](Sim::Station& s) { s.storage.drives[0].minimumInputLength = 33; },
       kDriveSerial},
      {"neither SMART request answers",
       [](Sim::Station& s) {
         s.storage.drives[0].minimumInputLength = 33;
         s.storage.drives[0].requiresBufferSize = true;
       },
       kPortSerial},
      {"an empty device map skips the first method only",
       [](Sim::Station& s) { s.storage.drives[0].ideDeviceMap = 0; }, kDriveSerial},
      {"an empty device map, and the minimal request refused",
       [](Sim::Station& s) {
         s.storage.drives[0].ideDeviceMap = 0;
         s.storage.drives[0].requiresBufferSize = true;
       },
       kPortSerial},
      {"no SMART version", [](Sim::Station& s) { s.storage.drives[0].answersVersion = false; }, kPortSerial},
      {"no SMART data", [](Sim::Station& s) { s.storage.drives[0].answersIdentify = false; }, kPortSerial},
      {"no drive device", [](Sim::Station& s) { s.storage.drives.erase(0); }, kPortSerial},
      {"only drive 1", [](Sim::Station& s) { s.storage.drives[1] = s.storage.drives[0]; s.storage.drives.erase(0); },
       kPortSerial},
      {"nothing answers",
       [](Sim::Station& s) {
         s.storage.drives[0].answersIdentify = false;
         s.storage.scsiPorts[0].answersMiniport = false;
       },
       ""},
      {"no port either",
       [](Sim::Station& s) {
         s.storage.drives.clear();
         s.storage.scsiPorts.clear();
       },
       ""},
      {"the port has no disk 0",
       [](Sim::Station& s) {
         s.storage.drives.clear();
         s.storage.scsiPorts[0].identify.erase(0);
       },
       ""},
  };
  for (const Case& c : cases) {
    auto station = Sim::MakeDefaultStation();
    station->isAdministrator = true;
    station->storage.drives[0].identify = IdentifyTest::Block(kDriveSerial, "1.0", "DRIVE MODEL");
    station->storage.scsiPorts[0].identify[0] = IdentifyTest::Block(kPortSerial, "2.0", "PORT MODEL");
    c.setup(*station);
    StationTest scope(station);
    EXPECT_EQ(GetDiskSerialNumber(), c.serial) << c.name;
    EXPECT_EQ(station->openHandles, 0) << c.name;
  }
}

// Both SMART methods need the drive's version answer; the second takes the
// first one's instead of asking again, whether the drive answered or not.
TEST_F(DiskSerial, TheSmartVersionIsAskedOncePerRead) {
  struct Case {
    const char* name;
    std::function<void(Sim::DriveState&)> setup;
    std::string serial;
  };
  const Case cases[] = {
      // Wine's drives refuse the question: no SMART method reads further.
      {"the version refused", [](Sim::DriveState& d) { d.answersVersion = false; }, kPortSerial},
      {"an empty device map, the minimal request answers", [](Sim::DriveState& d) { d.ideDeviceMap = 0; },
       kDriveSerial},
      {"the full request refused, the minimal one answers", [](Sim::DriveState& d) { d.minimumInputLength = 33; },
       kDriveSerial},
      {"the first block rejected",
       [](Sim::DriveState& d) { d.identify = IdentifyTest::Block(std::string(20, ' '), "1.0", "DRIVE MODEL"); },
       kPortSerial},
  };
  for (const Case& c : cases) {
    auto station = Sim::MakeDefaultStation();
    station->isAdministrator = true;
    station->storage.drives[0].identify = IdentifyTest::Block(kDriveSerial, "1.0", "DRIVE MODEL");
    station->storage.scsiPorts[0].identify[0] = IdentifyTest::Block(kPortSerial, "2.0", "PORT MODEL");
    c.setup(station->storage.drives[0]);
    StationTest scope(station);
    EXPECT_EQ(GetDiskSerialNumber(), c.serial) << c.name;
    EXPECT_EQ(station->calls.Count("SMART_GET_VERSION"), 1) << c.name;
  }
  // A method read on its own asks for itself.
  using Vurn::Hardware::DriveReadMethod;
  Vurn::Hardware::IdentifyWords words{};
  ASSERT_TRUE(Vurn::Hardware::ReadIdentifyBlock(DriveReadMethod::kSmart, 0, words));
  ASSERT_TRUE(Vurn::Hardware::ReadIdentifyBlock(DriveReadMethod::kSmartMinimal, 0, words));
  EXPECT_EQ(station().calls.Count("SMART_GET_VERSION"), 2);
}

TEST_F(DiskSerial, AnAtapiPositionGetsThePacketCommand) {
  drive().ideDeviceMap = 0x10;
  drive().identifyPacket = IdentifyTest::Block(kPacketSerial, "1.0", "OPTICAL DRIVE");
  EXPECT_EQ(GetDiskSerialNumber(), kPacketSerial);
  // The minimal method always sends IDENTIFY DEVICE.
  drive().identifyPacket.clear();
  EXPECT_EQ(GetDiskSerialNumber(), kDriveSerial);
}

TEST_F(DiskSerial, ARejectedIdentityMovesOnToTheNextMethod) {
  // Centred: trailing blanks trimmed, index 0 a blank, index 19 NUL.
  drive().identify = IdentifyTest::Block("  WD123456789012    ", "1.0", "DRIVE MODEL");
  EXPECT_EQ(GetDiskSerialNumber(), kPortSerial);
  drive().identify = IdentifyTest::Block(kDriveSerial, "1.0", std::string(40, '\0'));
  EXPECT_EQ(GetDiskSerialNumber(), kPortSerial);
}

TEST_F(DiskSerial, TheMiniportsReplyNeedsAModel) {
  drive().answersIdentify = false;
  // Byte 54 of the block is the model's first raw byte (its second character).
  std::vector<std::uint8_t> block = IdentifyTest::Block(kPortSerial, "2.0", "PORT MODEL");
  block[54] = 0;
  port().identify[0] = block;
  EXPECT_EQ(GetDiskSerialNumber(), "");
  block[54] = 'O';
  block[55] = 0;  // the model's first character gone: the parser refuses it
  port().identify[0] = block;
  EXPECT_EQ(GetDiskSerialNumber(), "");
  block[55] = 'P';
  port().identify[0] = block;
  EXPECT_EQ(GetDiskSerialNumber(), kPortSerial);
}

TEST_F(DiskSerial, WithoutAdministratorRightsNothingOpens) {
  station().isAdministrator = false;
  EXPECT_EQ(GetDiskSerialNumber(), "");
  EXPECT_EQ(station().calls.Count("CreateFileA"), 3);
  EXPECT_EQ(station().calls.Count("DeviceIoControl"), 0);
  // A driver stack that lets every user read the disk.
  drive().adminOnly = false;
  EXPECT_EQ(GetDiskSerialNumber(), kDriveSerial);
}

TEST_F(DiskSerial, EachMethodUsesItsOwnDevice) {
  using Vurn::Hardware::DriveDevicePath;
  using Vurn::Hardware::DriveReadMethod;
  EXPECT_EQ(DriveDevicePath(DriveReadMethod::kSmart, 3), "\\\\.\\PhysicalDrive3");
  EXPECT_EQ(DriveDevicePath(DriveReadMethod::kSmartMinimal, 0), "\\\\.\\PhysicalDrive0");
  EXPECT_EQ(DriveDevicePath(DriveReadMethod::kScsiMiniport, 12), "\\\\.\\Scsi12:");
}

// Each method reads the block the drive gives at the time; the identity is
// what ParseIdentity takes of it.
TEST_F(DiskSerial, TheMinimalMethodReadsTheBlockTheDriveGives) {
  using Vurn::Hardware::DriveReadMethod;
  Vurn::Hardware::IdentifyWords words{};
  ASSERT_TRUE(Vurn::Hardware::ReadIdentifyBlock(DriveReadMethod::kSmartMinimal, 0, words));
  DiskIdentity identity;
  ASSERT_TRUE(Vurn::Hardware::ParseIdentity(words, identity));
  EXPECT_EQ(std::string(identity.serial), kDriveSerial);
  EXPECT_EQ(std::string(identity.model), "DRIVE MODEL");
  EXPECT_EQ(std::string(identity.revision), "1.0");
  drive().identify = IdentifyTest::Block("OTHER000000000000000", "9.9", "OTHER MODEL");
  ASSERT_TRUE(Vurn::Hardware::ReadIdentifyBlock(DriveReadMethod::kSmartMinimal, 0, words));
  ASSERT_TRUE(Vurn::Hardware::ParseIdentity(words, identity));
  EXPECT_EQ(std::string(identity.serial), "OTHER000000000000000");
}

// A block is read although its identity is rejected; the drive then has no
// identity by any method.
TEST_F(DiskSerial, ABlockIsReadAlthoughItsIdentityIsRejected) {
  drive().identify = IdentifyTest::Block(std::string(20, ' '), "1.0", "DRIVE MODEL");
  Vurn::Hardware::IdentifyWords words{};
  EXPECT_TRUE(Vurn::Hardware::ReadIdentifyBlock(Vurn::Hardware::DriveReadMethod::kSmart, 0, words));
  DiskIdentity rejected;
  EXPECT_FALSE(Vurn::Hardware::ParseIdentity(words, rejected));
  DiskIdentity identity;
  std::memset(&identity, 0, sizeof identity);
  port().answersMiniport = false;
  EXPECT_FALSE(ReadDiskIdentity(identity));
  EXPECT_EQ(identity.serial[0], '\0');
}

}  // namespace
