// The SMBIOS reader against simulated stations: the way to the table by
// family code, both ways giving the same answers, the byte order of the
// UUID, damaged tables and entry points, and released handles and views.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "hardware/smbios/dmi_decode.h"
#include "platform/sim/firmware/station_firmware.h"
#include "platform/sim/libraries/station_libraries.h"
#include "platform/sim/station.h"
#include "portable/smbios_test_support.h"
#include "station_fixture.h"
#include "system/os/os_family_code.h"

namespace Sim = Vurn::Platform::Sim;

namespace {

using Vurn::Hardware::CDmiDecode;
namespace Family = Vurn::System::OsFamily;

// What the default station's table says (its description, typed by hand).
const char kUuid[] = "5D2C4A1E-8B3F-4E07-9C61-2A7D4F0E8B13";
const char kManufacturer[] = "Northwind Systems";
const char kProduct[] = "OptiStation 7010";
const char kBoard[] = "0KRC95";

// Holds both what a decoder answered and what a table case expects. Both are filled by position,
// so the order of the fields has to stay loaded, uuid, manufacturer, product, board.
struct Answers {
  bool loaded;
  std::string uuid, manufacturer, product, board;
};

// Each call makes its own decoder and destroys it on return, so nothing loaded for one case
// reaches the next and the handle counts read afterwards are final. The getters are asked even
// when Load fails, which lets the tests check that they then give empty texts.
Answers Decode(int family) {
  CDmiDecode decoder(family);
  const bool loaded = decoder.Load();
  return {loaded, decoder.GetSystemUuid(), decoder.GetSystemManufacturer(), decoder.GetSystemProductName(),
          decoder.GetBoardProduct()};
}

// The station runs as an administrator from the start, because the physical-memory way fails for a
// plain user while the section keeps its default protection.
class DmiDecode : public StationFixture {
 protected:
  DmiDecode() { station().isAdministrator = true; }

  // Takes over only the bytes; the structure ends kept in the test table stay with the caller. The
  // version and the structure count of the station are left as they were.
  void SetTable(const SmbiosTest::Table& table) { station().firmware.smbiosTable = table.bytes; }
};

TEST_F(DmiDecode, TheFamilyChoosesTheWay) {
  struct Case {
    int family;
    bool loaded;
    // A successful firmware read takes two calls, one for the size and one for the data. The
    // physical-memory way opens the section once instead.
    int firmwareCalls;
    int sectionOpens;
  };
  // Three groups: families that get no table by either way and make no call at all, Windows 2000
  // and XP through the memory section, and Server 2003 and later through the firmware service. The
  // zero in the other column shows that a family does not try both.
  const Case cases[] = {
      {Family::Unknown, false, 0, 0},          {Family::WindowsNt4, false, 0, 0},
      {Family::Windows98, false, 0, 0},        {Family::Windows9xOther, false, 0, 0},
      {Family::Windows2000, true, 0, 1},       {Family::WindowsXp, true, 0, 1},
      {Family::WindowsServer2003, true, 2, 0}, {Family::WindowsVista, true, 2, 0},
      {Family::Windows7, true, 2, 0},          {Family::WindowsNtOther, true, 2, 0},
  };
  for (const Case& c : cases) {
    // The station adds up its calls, while the expected numbers are for one decoder alone.
    station().calls.Reset();
    const Answers a = Decode(c.family);
    EXPECT_EQ(a.loaded, c.loaded) << c.family;
    EXPECT_EQ(Calls("GetSystemFirmwareTable"), c.firmwareCalls) << c.family;
    EXPECT_EQ(Calls("NtOpenSection"), c.sectionOpens) << c.family;
    if (c.loaded) {
      EXPECT_EQ(a.uuid, kUuid) << c.family;
      EXPECT_EQ(a.manufacturer, kManufacturer) << c.family;
      EXPECT_EQ(a.product, kProduct) << c.family;
      EXPECT_EQ(a.board, kBoard) << c.family;
    } else {
      // Joining the four texts checks in one comparison that each of them is empty.
      EXPECT_EQ(a.uuid + a.manufacturer + a.product + a.board, "") << c.family;
    }
    // Decode has destroyed its decoder by now, so a handle still open here would be a leak,
    // whether or not the load succeeded.
    EXPECT_EQ(station().openHandles, 0) << c.family;
  }
}

TEST_F(DmiDecode, TheDefaultConstructorAsksTheRunningSystem) {
  CDmiDecode decoder;  // the default station runs Windows 7
  ASSERT_TRUE(decoder.Load());
  EXPECT_EQ(decoder.GetSystemUuid(), kUuid);
  // The same two calls as in the Windows 7 row of the family test, so the family was taken from
  // the station and led to the firmware way.
  EXPECT_EQ(Calls("GetSystemFirmwareTable"), 2);
}

TEST_F(DmiDecode, WithoutTheFirmwareServiceThereIsNoTable) {
  station().libraries.missingFunctions.insert("kernel32.dll!GetSystemFirmwareTable");
  // The station is an administrator that could open the section, as the XP check at the end shows,
  // yet these families do not fall back to physical memory.
  for (int family : {Family::WindowsVista, Family::Windows7}) {
    const Answers a = Decode(family);
    EXPECT_FALSE(a.loaded);
    EXPECT_EQ(a.uuid + a.manufacturer + a.product + a.board, "");
  }
  // The physical-memory way does not need it.
  EXPECT_TRUE(Decode(Family::WindowsXp).loaded);
}

// Each case changes one condition of an otherwise working station and runs as XP, so a failed load
// can be put down to that change.
TEST_F(DmiDecode, ThePhysicalMemoryWayNeedsTheSection) {
  struct Case {
    const char* name;
    std::function<void(Sim::Station&)> setup;
    bool loaded;
  };
  // The two addresses in high memory both lie 0x10 bytes into their page. They differ from the
  // page-start case in that, so 0x7FFE4010 and 0x90000010 test only whether the address is within
  // physical memory.
  const Case cases[] = {
      {"an administrator", [](Sim::Station&) {}, true},
      {"a user", [](Sim::Station& s) { s.isAdministrator = false; }, false},
      {"a user where the section is open to all",
       [](Sim::Station& s) { s.isAdministrator = false, s.firmware.physicalMemoryAdminOnly = false; }, true},
      {"denied to user mode", [](Sim::Station& s) { s.firmware.physicalMemoryDenied = true; }, false},
      {"case-sensitive object names", [](Sim::Station& s) { s.firmware.objectNamesCaseSensitive = true; }, true},
      {"no NtOpenSection", [](Sim::Station& s) { s.libraries.missingFunctions.insert("ntdll.dll!NtOpenSection"); },
       false},
      {"no NtMapViewOfSection",
       [](Sim::Station& s) { s.libraries.missingFunctions.insert("ntdll.dll!NtMapViewOfSection"); }, false},
      {"no RtlInitUnicodeString",
       [](Sim::Station& s) { s.libraries.missingFunctions.insert("ntdll.dll!RtlInitUnicodeString"); }, false},
      {"no entry point", [](Sim::Station& s) { s.firmware.writeEntryPoint = false; }, false},
      {"a table at the start of a page", [](Sim::Station& s) { s.firmware.tableAddress = 0x000FD000u; }, false},
      {"a table in high memory", [](Sim::Station& s) { s.firmware.tableAddress = 0x7FFE4010u; }, true},
      {"a table beyond physical memory", [](Sim::Station& s) { s.firmware.tableAddress = 0x90000010u; }, false},
  };
  for (const Case& c : cases) {
    // A new station for each case keeps the edits from adding up. The local name hides the
    // fixture's station(), so the handle count below is read from the station of this case.
    auto station = Sim::MakeDefaultStation();
    station->isAdministrator = true;
    // Runs after the administrator flag is set, so that a case can take the right away again.
    c.setup(*station);
    StationTest scope(station);
    const Answers a = Decode(Family::WindowsXp);
    EXPECT_EQ(a.loaded, c.loaded) << c.name;
    EXPECT_EQ(a.uuid, c.loaded ? kUuid : "") << c.name;
    EXPECT_EQ(a.board, c.loaded ? kBoard : "") << c.name;
    EXPECT_EQ(station->openHandles, 0) << c.name;
  }
}

// A candidate whose checksum fails costs the scan the next paragraph too.
TEST_F(DmiDecode, ABadEntryPointCandidateIsSkippedWithTheParagraphAfterIt) {
  // A stray anchor that leaves the next paragraph as it is.
  const std::vector<std::uint8_t> bad = {'_', 'S', 'M', '_'};
  // Paragraphs are 16 bytes. With the stray anchor at good - 32 the skipped paragraph is good -
  // 16, and the scan goes on at the good entry point. With it at good - 16 the skipped paragraph
  // is the good entry point itself, and nothing is found.
  const std::uint32_t good = station().firmware.entryPointAddress;
  station().firmware.memoryPatches[good - 32] = bad;
  EXPECT_TRUE(Decode(Family::WindowsXp).loaded);
  // The first patch has to go, or the second check would run with both strays in memory.
  station().firmware.memoryPatches.clear();
  station().firmware.memoryPatches[good - 16] = bad;
  EXPECT_FALSE(Decode(Family::WindowsXp).loaded);
}

// A good entry point whose table cannot be read: the scan goes on.
TEST_F(DmiDecode, AnEntryPointWhoseTableFailsLetsTheScanGoOn) {
  const std::uint32_t good = station().firmware.entryPointAddress;
  // The length passed to the entry point has 16 bits, so the cast keeps the whole size only for
  // tables of up to 65535 bytes.
  const std::uint16_t length = static_cast<std::uint16_t>(station().firmware.smbiosTable.size());
  // The false entry point lies 4096 bytes below the good one, so an upward scan meets it first.
  // Its table address is the start of a page, like the 0x000FD000 that gave no table in the
  // section test.
  station().firmware.memoryPatches[good - 0x1000] = SmbiosTest::EntryPoint(2, 7, length, 0x000E0000u, 4);
  const Answers a = Decode(Family::WindowsXp);
  EXPECT_TRUE(a.loaded);
  EXPECT_EQ(a.uuid, kUuid);
}

TEST_F(DmiDecode, TheUuidFollowsTheVersionsByteOrder) {
  // The 16 bytes in the order they are stored. The swapped reading reverses the first three
  // groups, so 1E4A2C5D becomes 5D2C4A1E, 3F8B becomes 8B3F and 074E becomes 4E07; the last two
  // groups are the same in both.
  const std::string stored = "1E4A2C5D-3F8B-074E-9C61-2A7D4F0E8B13";
  struct Case {
    std::uint8_t major, minor;
    std::string uuid;
  };
  // 2.5 and 2.6 stand on either side of the change. 3.0 has a minor number below 6 and is still
  // swapped, so major and minor must be compared together.
  const Case cases[] = {{2, 5, stored}, {2, 6, kUuid}, {2, 7, kUuid}, {3, 0, kUuid}, {2, 3, stored}};
  for (const Case& c : cases) {
    station().firmware.majorVersion = c.major;
    station().firmware.minorVersion = c.minor;
    for (int family : {Family::WindowsXp, Family::Windows7}) {
      EXPECT_EQ(Decode(family).uuid, c.uuid) << int(c.major) << "." << int(c.minor) << " family " << family;
    }
  }
}

// A table with missing or useless contents still loads. Each answer it cannot give is an empty
// text, and the others are not affected.
TEST_F(DmiDecode, TablesThatSayLittle) {
  using SmbiosTest::Board;
  using SmbiosTest::System;
  const std::vector<std::uint8_t> uuid = SmbiosTest::SampleUuid();
  struct Case {
    const char* name;
    SmbiosTest::Table table;
    Answers expected;
  };
  // Strings are numbered from 1 within their structure, so with two strings the number 0 names
  // none and 3 is past the end; both give an empty text. Each unprintable byte becomes one dot,
  // and of two baseboards the first answers. A body of {1} holds the manufacturer's number but
  // ends before the product's, so the product stays empty although a second string is there.
  const Case cases[] = {
      {"all-zero UUID", SmbiosTest::Build({{1, System(1, 2, std::vector<std::uint8_t>(16, 0x00)), {"M", "P"}}}),
       {true, "", "M", "P", ""}},
      {"all-0xFF UUID", SmbiosTest::Build({{1, System(1, 2, std::vector<std::uint8_t>(16, 0xFF)), {"M", "P"}}}),
       {true, "", "M", "P", ""}},
      {"string 0 and a string beyond the set", SmbiosTest::Build({{1, System(0, 3, uuid), {"M", "P"}}}),
       {true, "33221100-5544-7766-8899-AABBCCDDEEFF", "", "", ""}},
      {"unprintable bytes", SmbiosTest::Build({{1, System(1, 2, uuid), {"Tab\tDel\x7F", "Caf\xE9"}}}),
       {true, "33221100-5544-7766-8899-AABBCCDDEEFF", "Tab.Del.", "Caf.", ""}},
      {"two baseboards", SmbiosTest::Build({{2, Board(1), {"FIRST"}}, {2, Board(1), {"SECOND"}}}),
       {true, "", "", "", "FIRST"}},
      // Before 2.1 the system structure has 8 bytes and no UUID; what
      // follows it in the table is not read as one.
      {"a system structure without UUID",
       SmbiosTest::Build({{1, {1, 2, 0, 0}, {"Old", "PC"}}, {2, Board(1), {std::string(20, 'U')}}}),
       {true, "", "Old", "PC", std::string(20, 'U')}},
      {"a system structure too short for its product string", SmbiosTest::Build({{1, {1}, {"Only", "Two"}}}),
       {true, "", "Only", "", ""}},
      {"a baseboard too short for its product string", SmbiosTest::Build({{2, {1}, {"A", "B"}}}),
       {true, "", "", "", ""}},
  };
  for (const Case& c : cases) {
    SetTable(c.table);
    // Both ways have to give the same answers for the same bytes, so each table is read through
    // each of them.
    for (int family : {Family::WindowsXp, Family::Windows7}) {
      const Answers a = Decode(family);
      EXPECT_EQ(a.loaded, c.expected.loaded) << c.name;
      EXPECT_EQ(a.uuid, c.expected.uuid) << c.name;
      EXPECT_EQ(a.manufacturer, c.expected.manufacturer) << c.name;
      EXPECT_EQ(a.product, c.expected.product) << c.name;
      EXPECT_EQ(a.board, c.expected.board) << c.name;
    }
  }
}

TEST_F(DmiDecode, AStringOfMoreThan1023BytesIsCut) {
  SetTable(SmbiosTest::Build({{2, SmbiosTest::Board(1), {std::string(1500, 'B')}}}));
  // The text is shortened, not dropped: of the 1500 bytes the first 1023 remain.
  EXPECT_EQ(Decode(Family::Windows7).board, std::string(1023, 'B'));
}

// What the firmware service returns may claim more than it holds, or grow
// between the size query and the read.
TEST_F(DmiDecode, TheFirmwareReplyIsReadOnlyAsFarAsItGoes) {
  const SmbiosTest::Table t = SmbiosTest::Sample();
  // An eight-byte header comes before the table: four single bytes, with the version in the second
  // and third, then the table length in four bytes, lowest first. FF FF 00 00 is therefore 65535.
  std::vector<std::uint8_t> reply = {0, 2, 7, 0, 0xFF, 0xFF, 0x00, 0x00};  // claims 65535 bytes
  reply.insert(reply.end(), t.bytes.begin(), t.bytes.end());
  station().firmware.rawFirmwareTable = reply;
  Answers a = Decode(Family::Windows7);
  EXPECT_TRUE(a.loaded);
  EXPECT_EQ(a.manufacturer, "Maker");
  EXPECT_EQ(a.board, "FIRST-BOARD");

  // Cut inside the second baseboard: the first still answers.
  reply.resize(8 + t.ends[2] + 3);
  // The reply now holds the 8 header bytes, the structures up to the end of the first baseboard,
  // and 3 bytes of the next one, which is less than a structure's four-byte header.
  station().firmware.rawFirmwareTable = reply;
  a = Decode(Family::Windows7);
  EXPECT_TRUE(a.loaded);
  EXPECT_EQ(a.board, "FIRST-BOARD");

  // Four bytes are only half of the header, so there is no length to read. The next reply has the
  // whole header but a length of zero and no table; neither counts as loaded.
  station().firmware.rawFirmwareTable = std::vector<std::uint8_t>{0, 2, 7, 0};
  EXPECT_FALSE(Decode(Family::Windows7).loaded);
  station().firmware.rawFirmwareTable = std::vector<std::uint8_t>{0, 2, 7, 0, 0, 0, 0, 0};
  EXPECT_FALSE(Decode(Family::Windows7).loaded);
}

TEST_F(DmiDecode, ATableThatGrowsByMoreThanFourBytesIsNotRead) {
  // The shortfall is the difference between the size query and the later read. 4 is the largest
  // the reader still takes and 5 the first it refuses, so the pair marks the limit from both
  // sides.
  station().firmware.sizeQueryShortfall = 4;
  EXPECT_TRUE(Decode(Family::Windows7).loaded);
  station().firmware.sizeQueryShortfall = 5;
  EXPECT_FALSE(Decode(Family::Windows7).loaded);
}

// In the physical-memory way the count and length come from the entry point.
TEST_F(DmiDecode, TheEntryPointsCountAndLengthBoundTheWalk) {
  struct Case {
    std::uint16_t count;
    bool board;
  };
  // Structures: BIOS, system, baseboard, end.
  const Case cases[] = {{0, false}, {2, false}, {3, true}, {4, true}, {60000, true}};
  for (const Case& c : cases) {
    station().firmware.structureCount = c.count;
    EXPECT_EQ(Decode(Family::WindowsXp).board, c.board ? kBoard : "") << c.count;
  }
}

// Every truncation of the table reaches the reader through both ways; the
// answers are those of the structures that arrived whole.
TEST_F(DmiDecode, EveryTruncationOfTheDefaultTable) {
  // A copy, because the loop below overwrites the station's table with ever longer beginnings of
  // it.
  const std::vector<std::uint8_t> full = station().firmware.smbiosTable;
  // Ends of the BIOS, system and baseboard structures, found by hand from
  // their string sets.
  std::vector<std::size_t> ends;
  for (std::size_t p = 0; p + 1 < full.size() && ends.size() < 3;) {
    // The second byte of a structure is the length of its formatted part, so this step lands on
    // the string set. The search for two zero bytes that follows has no bound of its own and
    // relies on the default table being well formed.
    p += full[p + 1];
    while (!(full[p] == 0 && full[p + 1] == 0)) ++p;
    // The end lies after both zero bytes, so a structure counts as whole only when its terminator
    // has arrived too.
    p += 2;
    ends.push_back(p);
  }
  // Runs from the empty table to the full one, both included.
  for (std::size_t n = 0; n <= full.size(); ++n) {
    station().firmware.smbiosTable.assign(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    // The count goes on promising four structures, so only the shortened bytes can stop the walk.
    station().firmware.structureCount = 4;
    for (int family : {Family::WindowsXp, Family::Windows7}) {
      const Answers a = Decode(family);
      // At n = ends[1] - 1 only the last zero byte of the system structure is missing, and the
      // UUID must still be empty; one byte more gives it. The assertion stops at the first wrong
      // length instead of repeating the failure for those after it.
      ASSERT_EQ(a.uuid, n >= ends[1] ? kUuid : "") << n << " family " << family;
      ASSERT_EQ(a.board, n >= ends[2] ? kBoard : "") << n << " family " << family;
    }
  }
}

TEST(DmiProfile, DescribesTheTableByItsTexts) {
  // Version 2.5 is one whose UUID is read without swapping. The text comes back as it was given,
  // so the profile has to store the bytes in the order its own version asks for.
  const nlohmann::json profile = nlohmann::json::parse(R"({
    "firmware": {"majorVersion": 2, "minorVersion": 5,
                 "system": {"manufacturer": "Acme", "product": "Box 1",
                            "uuid": "00112233-4455-6677-8899-AABBCCDDEEFF"},
                 "baseboard": {"product": "MB-1"}}})");
  StationTest scope(Sim::LoadStationProfile(profile));
  const Answers a = Decode(Family::Windows7);
  EXPECT_EQ(a.manufacturer, "Acme");
  EXPECT_EQ(a.product, "Box 1");
  EXPECT_EQ(a.uuid, "00112233-4455-6677-8899-AABBCCDDEEFF");
  EXPECT_EQ(a.board, "MB-1");
  // A UUID that cannot be parsed makes the profile fail to load; it is not taken as a missing
  // UUID.
  EXPECT_THROW(Sim::LoadStationProfile(nlohmann::json::parse(R"({"firmware": {"system": {"uuid": "nope"}}})")),
               std::runtime_error);
}

}  // namespace
