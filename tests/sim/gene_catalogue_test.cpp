// The DNA as the eighteen genes write it on a simulated desktop whose
// hardware answers are chosen, the station number gene with and without a
// state file, and the environment code.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "codec/checksum.h"
#include "settings/settings.h"
#include "codec/vurn_string.h"
#include "entry/run_options.h"
#include "fixed_clock.h"
#include "genes/dna_text.h"
#include "genes/hardware_digest.h"
#include "genes/station_call.h"
#include "genes/station_facts.h"
#include "options/station_key.h"
#include "persist/state_file.h"
#include "platform/sim/files/sim_files.h"
#include "platform/sim/files/station_files.h"
#include "platform/sim/os/station_os.h"
#include "platform/sim/processes/sim_process.h"
#include "platform/sim/processes/station_processes.h"
#include "platform/sim/registry/station_registry.h"
#include "portable/fake_hardware.h"
#include "station_fixture.h"
#include "vm_station_edits.h"
#include "support/outside_a_call.h"
#include "support/text_routes.h"
#include "settings/built_in_seal.h"

namespace Sim = Vurn::Platform::Sim;

namespace {

using Vurn::Codec::Crc32Hex;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// In the test's zone this moment falls on the evening before, 23:04:09 on 4 March, so a DNA time
// written in UTC would differ in the date as well as the hour.
constexpr std::time_t kClock = 1236236649;  // 2009-03-05 07:04:09 UTC
const char kZone[] = "VRN+08";                // eight hours behind UTC
const char kPassword[] = "dna-pass-01";

// "key=value|" pairs; a value may hold "=" (base64 padding) but never "|".
Pairs SplitPairs(const std::string& text) {
  // Each piece is split at its first "=", so later ones stay in the value, and a piece without one
  // gets an empty value. A closing bar adds no empty pair: "6=1|7=0|" gives two.
  Pairs pairs;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t bar = text.find('|', pos);
    const std::string pair = text.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
    const std::size_t eq = pair.find('=');
    pairs.emplace_back(pair.substr(0, eq), eq == std::string::npos ? std::string() : pair.substr(eq + 1));
    pos = bar == std::string::npos ? text.size() : bar + 1;
  }
  return pairs;
}

// Short texts that differ in most places, so that the expected checksums can be built from the
// same parts by hand.
FakeHardware ChosenHardware() {
  FakeHardware h;
  h.name = "123456789";
  h.volume = "0";
  h.macs = "a";
  h.disk = "123456789";
  h.permanentMacs = "abc";
  // Eight fields, each closed by a bar. Numbering them shows which one the gene leaves out.
  h.cpuid = "1|2|3|4|5|6|7|8|";
  h.folder = "-1";
  // The UUID and the board together spell 123456789, the same text as the name and the disk.
  // Joined in this order they give the checksum 3E543DF2; in the other order they would not spell
  // it.
  h.uuid = "1234";
  h.board = "56789";
  return h;
}

// The plaintext of the DNA that the pipeline's catalogue writes.
Pairs DnaPairs(FakeHardware& hardware, std::int32_t flags, const std::string& requestFields) {
  // The password goes into the run options and is used again to open the result, so the two have
  // to be the same. The pairs returned are those the pipeline sealed, not a text put together by
  // the test.
  const std::string options = Support::BuildRunOptions(kPassword, "duz", nullptr, nullptr, flags);
  Vurn::Genes::StationCall call(hardware);
  const std::string sealed = Support::BuildDnaText(&call, options, "dna-mode", requestFields);
  return SplitPairs(Vurn::Settings::BuiltInEnvelope().Open(sealed, kPassword));
}

TEST(GeneCatalogue, TheDnaHoldsTheHeaderAndEveryGeneInOrder) {
  StationTest t(Sim::MakeDefaultStation());
  FixedClock clock(kClock);
  FixedTimeZone zone(kZone);
  FakeHardware hardware = ChosenHardware();
  Pairs pairs = DnaPairs(hardware, 0, "6=1|7=0|32=0|");
  // The fifth pair is read and then overwritten below, so a shorter list has to stop the test
  // here.
  ASSERT_GE(pairs.size(), 5u);
  // The request fields are sealed a second time inside the DNA, under an empty password and not
  // under that of the run.
  EXPECT_EQ(Vurn::Settings::BuiltInEnvelope().Open(pairs[4].second, ""), "6=1|7=0|32=0|");
  // Once the content is checked, a fixed mark takes its place, so the whole list can be compared
  // without an expected ciphertext.
  pairs[4].second = "<sealed>";

  // The seventh CPUID field goes; no virtual machine on the desktop: "0".
  const std::string cpuid = "1|2|3|4|5|6|8|";
  // VURN08 is the checksum of the empty text, since run flags of 0 select no part. VURN08A joins
  // UUID, board, folder and the shortened CPUID before its last two parts; VURN08B leaves out
  // board and folder, and VURN08C leaves out UUID and CPUID. Adjacent literals are joined before
  // the plus signs apply, so the parts run together without a separator.
  const Pairs expected = {
      {"VURN17", "duz"},
      {"VURN10", "2009-Mar-04 23:04:09"},
      {"VURN11", kPassword},
      {"VURN14", "dna-mode"},
      {"VURN15", "<sealed>"},
      {"VURN01", Vurn::Codec::FormatHex32(0x3E543DF2u ^ Vurn::Settings::StationMixingConstant())},
      {"VURN02", "9FB08ED5"},
      {"VURN04", "3E543DF2"},
      {"VURN05", "5AFA2A22"},
      {"VURN06", Crc32Hex(cpuid)},
      {"VURN07", Crc32Hex("-1")},
      {"VURN08", "FFFFFFFF"},
      {"VURN08A", Crc32Hex("1234" "56789" "-1" + cpuid + "123456789" "0")},
      {"VURN08B", Crc32Hex("1234" + cpuid + "123456789" "0")},
      {"VURN08C", Crc32Hex("56789" "-1" "123456789" "0")},
      {"VURN19", "1.2.0.0"},
      {"VURN12", "0"},
      {"VURN13", "iexplore"},
      {"VURN21", "IE"},
      {"VURN20", "8.00.7601.17514"},
      {"VURN22", "2.6.1.7601.1.0.1.256"},
      {"QVSTR_VURN24", "0"},
  };
  // Comparing the lists as a whole also catches a changed order, a doubled key and an extra pair.
  EXPECT_EQ(pairs, expected);
}

TEST(GeneCatalogue, TheRunFlagsReachTheDigestGeneAndEmptyRequestFieldsAreStillSealed) {
  StationTest t(Sim::MakeDefaultStation());
  FakeHardware hardware = ChosenHardware();
  // 0x0C sets two bits, one for each of the two parts that enter the digest.
  const Pairs pairs = DnaPairs(hardware, 0x0C, "");
  ASSERT_GE(pairs.size(), 5u);
  EXPECT_EQ(pairs[4].first, "VURN15");
  // Even with no request fields the pair is written and its sealed value has a length.
  EXPECT_FALSE(pairs[4].second.empty());
  auto value = [&pairs](const std::string& key) {
    for (const auto& p : pairs) {
      if (p.first == key) return p.second;
    }
    // The mark keeps a missing key apart from a key whose value is empty.
    return std::string("<absent>");
  };
  // Flags 0x0C: the UUID, then the board.
  EXPECT_EQ(value("VURN08"), "3E543DF2");
}

// The genes of a call on the station installed, with the option mode.
Vurn::Genes::StationFacts GenesOf(Vurn::Genes::StationCall& call, const std::string& mode) {
  Vurn::Genes::StationFacts facts;
  // The mode has to be set before the genes are filled, because the station number depends on it:
  // a state file written for another mode is not used.
  facts.optionMode = mode;
  Vurn::Genes::FillGenes(call, facts);
  return facts;
}

TEST(GeneCatalogue, AGeneWithoutValueWritesNothing) {
  StationTest t(Sim::MakeDefaultStation());
  FakeHardware hardware;
  Vurn::Genes::StationCall call(hardware);
  // No process list: no browser path, so no file name and no version, only
  // the bracketed code of the empty name; no version text.
  t.station().processes.hostExecutable.clear();
  // With the process list emptied and the version query failing, the browser and version genes
  // have nothing to report. This station belongs to this test alone, so nothing is put back.
  t.station().os.version.fails = true;
  const Vurn::Genes::StationFacts facts = GenesOf(call, "duz");
  EXPECT_EQ(facts.browserFileName, "");
  EXPECT_EQ(facts.browserVersion, "");
  EXPECT_EQ(facts.browserCode, "[]");
  EXPECT_EQ(facts.windowsVersion, "");
  // An empty identifier still gives the checksum of the empty text.
  EXPECT_EQ(facts.diskSerialChecksum, "FFFFFFFF");
  EXPECT_EQ(facts.networkKey, "0");
  const std::string dna = Vurn::Genes::DnaPlaintext(facts, 0);
  // The bracketed code is not an empty text and so keeps its pair. For the other three the key
  // itself must be gone, not merely written with an empty value.
  EXPECT_NE(dna.find("|VURN21=[]|"), std::string::npos);
  EXPECT_EQ(dna.find("VURN13="), std::string::npos);
  EXPECT_EQ(dna.find("VURN20="), std::string::npos);
  EXPECT_EQ(dna.find("VURN22="), std::string::npos);
}

// --- the station number ------------------------------------------------------

struct StateFileCase {
  // The name serves as the test's name, so it has to be unique and made of letters and digits. An
  // empty number means that no state file was accepted.
  const char* name;
  const char* writtenSub;  // null: no state file
  const char* mode;
  const char* number;
};
// GoogleTest finds this by its name and argument types and prints the case name in place of the
// raw bytes of the struct.
void PrintTo(const StateFileCase& c, std::ostream* os) { *os << c.name; }

// The mode "duz" takes the number from a file written for "duz" or for the empty subfolder. A file
// written for "other" is there but gives nothing, the same as no file at all.
const StateFileCase kStateFileCases[] = {
    {"NoStateFile", nullptr, "duz", ""},
    {"FileOfTheMode", "duz", "duz", "0A1B2C3D"},
    {"FileOfTheLibrarysOwnFolder", "", "duz", "0A1B2C3D"},
    {"FileOfAnotherMode", "other", "duz", ""},
};

class StationNumberGene : public ::testing::TestWithParam<StateFileCase> {};

TEST_P(StationNumberGene, ReportsTheNumberOfTheStateFileOnly) {
  const StateFileCase& c = GetParam();
  StationTest t(Sim::MakeDefaultStation());
  Sim::Station& s = t.station();
  // Names the shared data folder of the station. This and the two directory entries have to be in
  // place before the state file is written.
  s.registry.SetValue(Sim::Hive::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                      "Common AppData", Sim::RegistryValue::Text("C:\\Data\\Shared"));
  s.files.entries[Sim::FileKey("C:\\Data")].directory = true;
  s.files.entries[Sim::FileKey("C:\\Data\\Shared")].directory = true;
  if (c.writtenSub != nullptr) {
    std::string error;
    // Checked at once, since in the case that expects an empty number a failed write would look
    // like a file that was passed over.
    ASSERT_TRUE(Support::WriteStateFile(c.writtenSub, "0A1B2C3D", &error)) << error;
  }
  // The file opens under the key of the station the call is made on.
  Vurn::Genes::StationCall call;
  // The call is made without chosen hardware, unlike the other tests, so the file is written and
  // opened with what the station itself answers.
  const Vurn::Genes::StationFacts facts = GenesOf(call, c.mode);
  EXPECT_EQ(facts.stationNumber, c.number);
}

INSTANTIATE_TEST_SUITE_P(StateFiles, StationNumberGene, ::testing::ValuesIn(kStateFileCases),
                         [](const ::testing::TestParamInfo<StateFileCase>& info) { return std::string(info.param.name); });

// --- the environment code ----------------------------------------------------

struct EnvironmentCase {
  const char* name;
  // One change or several to a default desktop; the station is installed only after it has run.
  std::function<void(Sim::Station&)> edit;
  int code;
};
void PrintTo(const EnvironmentCase& c, std::ostream* os) { *os << c.name; }

void Remote(Sim::Station& s) { s.os.systemMetrics[0x1000] = 1; }
void VmWare(Sim::Station& s) { VmStations::SetSystem(s, "VMware, Inc.", "VMware Virtual Platform"); }
void VirtualBox(Sim::Station& s) {
  VmStations::SetBiosValue(s, "SystemBiosVersion", Sim::RegistryValue::MultiText({"VBOX   - 1", "Sun"}));
}

// The codes are 1 for a virtual machine, 4 for a battery, 8 for a remote session and 0 for none,
// tried in that order. The VMware laptop in a remote session meets all three and gives 1; a plain
// laptop in a remote session gives 4. The battery flag 255 still counts as a battery, while a
// failed power query does not, so the remote check then decides between 8 and 0.
const EnvironmentCase kEnvironmentCases[] = {
    {"Desktop", [](Sim::Station&) {}, 0},
    {"BatteryHigh", [](Sim::Station& s) { s.os.batteryFlag = 1; }, 4},
    {"BatteryCharging", [](Sim::Station& s) { s.os.batteryFlag = 8; }, 4},
    {"BatteryUnknown", [](Sim::Station& s) { s.os.batteryFlag = 255; }, 4},
    {"RemoteSession", Remote, 8},
    {"RemoteSessionOnALaptop", [](Sim::Station& s) { Remote(s), s.os.batteryFlag = 1; }, 4},
    {"RemoteSessionWithoutPowerStatus", [](Sim::Station& s) { Remote(s), s.os.powerStatusFails = true; }, 8},
    {"NoPowerStatus", [](Sim::Station& s) { s.os.powerStatusFails = true; }, 0},
    {"VmWareLaptopInARemoteSession", [](Sim::Station& s) { VmWare(s), Remote(s), s.os.batteryFlag = 1; }, 1},
    {"VirtualBoxInARemoteSession", [](Sim::Station& s) { VirtualBox(s), Remote(s); }, 1},
};

class EnvironmentCode : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(EnvironmentCode, TheFirstTraitThatHoldsDecides) {
  auto station = Sim::MakeDefaultStation();
  // The edit comes before the installation, so the call never sees the unchanged desktop.
  GetParam().edit(*station);
  StationTest t(station);
  FakeHardware hardware;
  Vurn::Genes::StationCall call(hardware);
  // The gene is a text, so the expected code is compared in its decimal form.
  EXPECT_EQ(GenesOf(call, "duz").environmentCode, std::to_string(GetParam().code));
}

INSTANTIATE_TEST_SUITE_P(Stations, EnvironmentCode, ::testing::ValuesIn(kEnvironmentCases),
                         [](const ::testing::TestParamInfo<EnvironmentCase>& info) { return std::string(info.param.name); });

}  // namespace
