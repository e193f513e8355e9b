// The simulated drive and SCSI port devices answer only requests their
// drivers would take, and the volume serial comes from the station.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hardware/disks/volume_serial.h"
#include "platform/handles.h"
#include "platform/sim/os/station_os.h"
#include "platform/sim/station.h"
#include "platform/sim/storage/station_storage.h"
#include "platform/win32.h"
#include "portable/identify_test_support.h"
#include "station_fixture.h"

namespace Sim = Vurn::Platform::Sim;

namespace {

using Vurn::Platform::FileHandle;

// Tests reach the simulated devices through the ordinary Win32 calls, then compare each reply with
// the bytes held in the fixture's station. A request is built well formed, a case changes one
// aspect of it, and only then is it sent, so a refusal can be traced to that one change. Changes
// to the station must come before the call that should see them.
class StorageSim : public StationFixture {
 protected:
  // Starts as administrator so that a refused request is not mistaken for a refused open; the
  // tests about rights turn this off themselves.
  StorageSim() { station().isAdministrator = true; }

  static FileHandle Open(const char* path, DWORD access = GENERIC_READ | GENERIC_WRITE) {
    return FileHandle(CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  }
};

// The request of the full SMART method, as bytes that a case may spoil.
struct SmartRequest {
  DWORD code = SMART_RCV_DRIVE_DATA;
  SENDCMDINPARAMS in{};
  // The structure is 33 bytes and ends in a one-byte placeholder for data. Identify sends no data,
  // so 32 bytes are enough, and 31 would cut into the fixed part.
  DWORD inSize = sizeof(SENDCMDINPARAMS) - 1;
  // A 16-byte reply header followed by the 512-byte identify block.
  DWORD outSize = 528;
  SmartRequest() {
    in.cBufferSize = 512;
    in.irDriveRegs.bSectorCountReg = 1;
    in.irDriveRegs.bDriveHeadReg = 0xA0;
    in.irDriveRegs.bCommandReg = ID_CMD;
  }
};

TEST_F(StorageSim, TheDriveTakesOnlyAWellFormedSmartRequest) {
  struct Case {
    const char* name;
    std::function<void(SmartRequest&)> spoil;
    bool answered;
  };
  // Sizes are tried on both sides of the limit: 32 and 33 input bytes are answered but 31 are not,
  // and a reply of 528 is answered but 527 is not.
  const Case cases[] = {
      {"well formed", [](SmartRequest&) {}, true},
      {"the whole 33 bytes", [](SmartRequest& r) { r.inSize = 33; }, true},
      {"the drive head and sector number ignored",
       [](SmartRequest& r) { r.in.irDriveRegs.bDriveHeadReg = 0, r.in.irDriveRegs.bSectorNumberReg = 1; }, true},
      {"input one byte short", [](SmartRequest& r) { r.inSize = 31; }, false},
      {"reply one byte short", [](SmartRequest& r) { r.outSize = 527; }, false},
      {"a SMART command", [](SmartRequest& r) { r.in.irDriveRegs.bCommandReg = SMART_CMD; }, false},
      {"no command", [](SmartRequest& r) { r.in.irDriveRegs.bCommandReg = 0; }, false},
      {"packet command on an ATA disk", [](SmartRequest& r) { r.in.irDriveRegs.bCommandReg = ATAPI_ID_CMD; }, false},
      {"another control code", [](SmartRequest& r) { r.code = 0x0007C084u; }, false},
      {"the miniport code", [](SmartRequest& r) { r.code = IOCTL_SCSI_MINIPORT; }, false},
  };
  for (const Case& c : cases) {
    SmartRequest r;
    c.spoil(r);
    FileHandle drive = Open("\\\\.\\PhysicalDrive0");
    // Stops here on a bad handle, since every request would then fail and the refusal cases would
    // pass for the wrong reason.
    ASSERT_TRUE(drive.Valid());
    // The 16 extra bytes are a guard filled with 0xEE. The device is told only outSize, so the
    // first guard byte must still be 0xEE afterwards.
    std::vector<std::uint8_t> out(r.outSize + 16, 0xEE);
    DWORD returned = 0;
    const BOOL ok = DeviceIoControl(drive.Get(), r.code, &r.in, r.inSize, out.data(), r.outSize, &returned, nullptr);
    EXPECT_EQ(ok != FALSE, c.answered) << c.name;
    if (!ok) continue;
    EXPECT_EQ(returned, 528u) << c.name;
    EXPECT_EQ(std::memcmp(out.data() + 16, station().storage.drives[0].identify.data(), 512), 0) << c.name;
    EXPECT_EQ(out[r.outSize], 0xEE) << c.name << ": wrote past the reply";
  }
}

TEST_F(StorageSim, TheDriveRefusesADataCodeOnAReadOnlyHandle) {
  FileHandle drive = Open("\\\\.\\PhysicalDrive0", GENERIC_READ);
  ASSERT_TRUE(drive.Valid());
  GETVERSIONINPARAMS version{};
  DWORD returned = 0;
  // The version code asks only for read access, so this handle suffices, while the data code below
  // asks for read and write. The reply structure is 24 bytes, and 23 is refused.
  EXPECT_TRUE(DeviceIoControl(drive.Get(), SMART_GET_VERSION, nullptr, 0, &version, 24, &returned, nullptr));
  EXPECT_EQ(returned, 24u);
  EXPECT_EQ(version.bIDEDeviceMap, 0x01);
  EXPECT_FALSE(DeviceIoControl(drive.Get(), SMART_GET_VERSION, nullptr, 0, &version, 23, &returned, nullptr));
  SmartRequest r;
  std::vector<std::uint8_t> out(528);
  EXPECT_FALSE(DeviceIoControl(drive.Get(), r.code, &r.in, r.inSize, out.data(), r.outSize, &returned, nullptr));
  // The version request above failed too, so the error has to be read after the data request,
  // before another call can replace it.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// The SCSI method's 557-byte buffer, as bytes that a case may spoil.
struct MiniportRequest {
  std::uint8_t buffer[557] = {};
  // The 28-byte header plus the 32 input bytes that matter. 59 would leave only 31 of them.
  DWORD inSize = 60;
  DWORD outSize = 557;
  SRB_IO_CONTROL header{};
  SENDCMDINPARAMS in{};
  MiniportRequest() {
    header.HeaderLength = 28;
    // The signature fills all 8 bytes and has no terminating NUL.
    std::memcpy(header.Signature, "SCSIDISK", 8);
    header.Timeout = 10000;
    header.ControlCode = IOCTL_SCSI_MINIPORT_IDENTIFY;
    // Counts what follows the header: 28 + 529 = 557, the whole buffer. 530 would run past its
    // end, and 527 is less than the 16 + 512 = 528 bytes the reply needs.
    header.Length = 529;
    in.irDriveRegs.bCommandReg = ID_CMD;
  }
  // Must run after a case has made its changes, because those go to the two structures and the
  // device sees only the buffer.
  void Pack() {
    std::memcpy(buffer, &header, sizeof header);
    std::memcpy(buffer + 28, &in, sizeof in);
  }
};

TEST_F(StorageSim, ThePortTakesOnlyAWellFormedMiniportRequest) {
  struct Case {
    const char* name;
    std::function<void(MiniportRequest&)> spoil;
    bool answered;
  };
  const Case cases[] = {
      {"well formed", [](MiniportRequest&) {}, true},
      {"the signature", [](MiniportRequest& r) { r.header.Signature[7] = 'X'; }, false},
      {"the control code", [](MiniportRequest& r) { r.header.ControlCode = 0x001B0502u; }, false},
      {"the header length", [](MiniportRequest& r) { r.header.HeaderLength = 24; }, false},
      {"a length the buffer cannot hold", [](MiniportRequest& r) { r.header.Length = 530; }, false},
      {"a length too short for the reply", [](MiniportRequest& r) { r.header.Length = 527; }, false},
      {"input one byte short", [](MiniportRequest& r) { r.inSize = 59; }, false},
      {"reply too short", [](MiniportRequest& r) { r.outSize = 555; }, false},
      {"no command", [](MiniportRequest& r) { r.in.irDriveRegs.bCommandReg = 0; }, false},
      {"no disk at that number", [](MiniportRequest& r) { r.in.bDriveNumber = 1; }, false},
  };
  for (const Case& c : cases) {
    MiniportRequest r;
    c.spoil(r);
    r.Pack();
    FileHandle port = Open("\\\\.\\Scsi0:");
    ASSERT_TRUE(port.Valid());
    DWORD returned = 0;
    // Request and reply share one buffer, so an answer overwrites the request; each case therefore
    // builds its own.
    const BOOL ok =
        DeviceIoControl(port.Get(), IOCTL_SCSI_MINIPORT, r.buffer, r.inSize, r.buffer, r.outSize, &returned, nullptr);
    EXPECT_EQ(ok != FALSE, c.answered) << c.name;
    if (!ok) continue;
    EXPECT_EQ(returned, 557u);
    // The identify data follows both headers: 28 + 16 = 44.
    EXPECT_EQ(std::memcmp(r.buffer + 44, station().storage.scsiPorts[0].identify[0].data(), 512), 0);
  }
}

TEST_F(StorageSim, DevicesOpenForAnAdministratorOnly) {
  station().isAdministrator = false;
  EXPECT_FALSE(Open("\\\\.\\PhysicalDrive0").Valid());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(Open("\\\\.\\Scsi0:").Valid());
  // Opening for neither reading nor writing needs no rights.
  EXPECT_TRUE(Open("\\\\.\\PhysicalDrive0", 0).Valid());
  // A missing drive is reported as not found even without rights, not as access denied.
  EXPECT_FALSE(Open("\\\\.\\PhysicalDrive1").Valid());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Access 0 needs no rights, so only the misspelt name can make these two fail.
  EXPECT_FALSE(Open("\\\\.\\PhysicalDrive0x", 0).Valid());
  EXPECT_FALSE(Open("\\\\.\\Scsi0", 0).Valid());
}

TEST_F(StorageSim, TheVolumeSerialInDecimal) {
  struct Case {
    std::map<std::string, std::uint32_t> serials;
    std::string expected;
  };
  // The serial is printed as unsigned: 0xA1B2C3D4 has its top bit set and would be negative if
  // signed. A missing C: gives "0", the same text as a serial that is zero.
  const Case cases[] = {
      {{{"C:\\", 0xA1B2C3D4u}}, "2712847316"},
      {{{"C:\\", 0u}}, "0"},
      {{{"C:\\", 0xFFFFFFFFu}}, "4294967295"},
      {{{"C:\\", 0x00000100u}}, "256"},
      {{{"c:\\", 7u}}, "7"},
      {{{"D:\\", 7u}}, "0"},
      {{}, "0"},
  };
  for (const Case& c : cases) {
    // Replaces the whole map, so no serial is left over from the case before.
    station().os.volumeSerials = c.serials;
    EXPECT_EQ(Vurn::Hardware::GetVolumeSerialNumber(), c.expected);
  }
  // Without administrator rights too.
  station().isAdministrator = false;
  // The last case left the map empty, so C: gets its serial back first.
  station().os.volumeSerials = {{"C:\\", 0xA1B2C3D4u}};
  EXPECT_EQ(Vurn::Hardware::GetVolumeSerialNumber(), "2712847316");
}

TEST_F(StorageSim, GetVolumeInformationNeedsARootWithItsBackslash) {
  DWORD serial = 1;
  EXPECT_FALSE(GetVolumeInformationA("C:", nullptr, 0, &serial, nullptr, nullptr, nullptr, 0));
  // Exactly "NTFS" and its NUL; with a size of 4 the terminator does not fit and the call fails.
  char fileSystem[5];
  EXPECT_TRUE(GetVolumeInformationA("C:\\", nullptr, 0, &serial, nullptr, nullptr, fileSystem, sizeof fileSystem));
  EXPECT_STREQ(fileSystem, "NTFS");
  EXPECT_FALSE(GetVolumeInformationA("C:\\", nullptr, 0, &serial, nullptr, nullptr, fileSystem, 4));
}

// Bytes 20-93: serial, the words between, revision and model.
std::vector<std::uint8_t> TextFields(const std::vector<std::uint8_t>& block) {
  // The end is exclusive, so this copies 74 bytes, and the block must hold at least 94.
  return std::vector<std::uint8_t>(block.begin() + 20, block.begin() + 94);
}

TEST(StorageProfile, DescribesDrivesAndPorts) {
  // Drive 1 leaves out adminOnly to show that it defaults to true, and the null entry leaves the
  // station without port 0.
  const nlohmann::json profile = nlohmann::json::parse(R"({
    "storage": {
      "drives": {"0": {"adminOnly": false, "ideDeviceMap": "0x10",
                       "identity": {"serial": "PROFILE1", "revision": "R1", "model": "M1"}},
                 "1": {"identity": {"serial": "SECOND", "revision": "R2", "model": "M2"}}},
      "scsiPorts": {"0": null}
    }})");
  auto station = Sim::LoadStationProfile(profile);
  const Sim::DriveState& d0 = station->storage.drives.at(0);
  EXPECT_FALSE(d0.adminOnly);
  EXPECT_EQ(d0.ideDeviceMap, 0x10);
  // Checked before the text is compared, because TextFields reads up to byte 93 without looking at
  // the size.
  ASSERT_EQ(d0.identify.size(), 512u);
  EXPECT_EQ(TextFields(d0.identify), TextFields(IdentifyTest::Block("PROFILE1", "R1", "M1")));
  EXPECT_TRUE(station->storage.drives.at(1).adminOnly);
  EXPECT_EQ(TextFields(station->storage.drives.at(1).identify), TextFields(IdentifyTest::Block("SECOND", "R2", "M2")));
  EXPECT_EQ(station->storage.scsiPorts.count(0), 0u);

  // All three texts are valid JSON, so parsing succeeds and the loader has to refuse them: an
  // unknown key, a drive number that is no number, and an identify block of one byte. The JSON
  // library's own exceptions do not derive from std::runtime_error and would fail these checks.
  EXPECT_THROW(Sim::LoadStationProfile(nlohmann::json::parse(R"({"storage": {"drives": {"0": {"colour": 1}}}})")),
               std::runtime_error);
  EXPECT_THROW(Sim::LoadStationProfile(nlohmann::json::parse(R"({"storage": {"drives": {"x": {}}}})")),
               std::runtime_error);
  EXPECT_THROW(Sim::LoadStationProfile(nlohmann::json::parse(R"({"storage": {"drives": {"0": {"identifyHex": "00"}}}})")),
               std::runtime_error);
}

}  // namespace
