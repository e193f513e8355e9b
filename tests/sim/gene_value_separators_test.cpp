// Station texts that hold the DNA's own separators: a version resource, an
// SMBIOS string, a drive serial, a computer name, adapter data and the state
// file, each set to text that would pass for further pairs. Each changes only
// the genes made from it, and the report keeps every other field.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../../include/vurnmsb.h"
#include "codec/vurn_string.h"
#include "data_folder.h"
#include "entry/run_options.h"
#include "fixed_clock.h"
#include "genes/station_call.h"
#include "hardware/vurn_hardware.h"
#include "options/station_key.h"
#include "persist/state_file.h"
#include "platform/sim/files/sim_files.h"
#include "platform/sim/files/station_files.h"
#include "platform/sim/firmware/smbios_table_builder.h"
#include "platform/sim/firmware/station_firmware.h"
#include "platform/sim/network/station_network.h"
#include "platform/sim/os/station_os.h"
#include "platform/sim/storage/identify_block.h"
#include "platform/sim/storage/station_storage.h"
#include "server/built_in_settings.h"
#include "station_fixture.h"
#include "support/outside_a_call.h"
#include "support/text_routes.h"
#include "settings/built_in_seal.h"

namespace Sim = Vurn::Platform::Sim;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

constexpr std::time_t kClock = 1236236649;
const char kPassword[] = "dna-pass-01";
// Text that would end its pair and add three of its own, one after a record
// separator.
const char kForged[] = "|VURN01=DEADBEEF|VURN02=0\nVURN04=0";
const char kInternetExplorer[] = "C:\\Program Files\\Internet Explorer\\iexplore.exe";

// The DNA plaintext cut as the report reads it: at every "|" and line feed,
// and nothing after a NUL.
Pairs Cut(const std::string& text) {
  Pairs pairs;
  std::string piece;
  auto flush = [&] {
    if (piece.empty()) return;
    const std::size_t eq = piece.find('=');
    pairs.emplace_back(piece.substr(0, eq), eq == std::string::npos ? std::string() : piece.substr(eq + 1));
    piece.clear();
  };
  for (char c : text) {
    if (c == '\0') break;
    if (c == '|' || c == '\n') {
      flush();
    } else {
      piece += c;
    }
  }
  flush();
  return pairs;
}

std::vector<std::string> Keys(const Pairs& pairs) {
  std::vector<std::string> keys;
  for (const auto& p : pairs) keys.push_back(p.first);
  return keys;
}

void WriteNumber(const std::string& number) {
  std::string error;
  ASSERT_TRUE(Support::WriteStateFile("duz", number, &error)) << error;
}

void SetBrowserVersion(Sim::Station& s, const std::string& version) {
  Sim::FileEntry& file = s.files.entries[Sim::FileKey(kInternetExplorer)];
  file.version.strings["\\StringFileInfo\\040904b0\\ProductVersion"] = version;
}

struct SourceCase {
  const char* name;
  // Applied to both stations; the forge to the second one only. Both run
  // with the station installed.
  std::function<void(Sim::Station&)> prepare;
  std::function<void(Sim::Station&)> forge;
  std::set<std::string> genes;  // the genes made from the source
  const char* forgedValue;      // the one gene's value after the forge, when there is one
};
void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

const SourceCase kSources[] = {
    {"VersionResource", [](Sim::Station&) {},
     [](Sim::Station& s) { SetBrowserVersion(s, std::string("8.0") + kForged + "=x"); }, {"VURN20"},
     "8.0?VURN01=DEADBEEF?VURN02=0?VURN04=0=x"},
    {"SmbiosString", [](Sim::Station&) {},
     [](Sim::Station& s) {
       Sim::SmbiosDescription d;
       d.boardProduct = std::string("0KRC95") + kForged;
       s.firmware.smbiosTable = Sim::BuildSmbiosTable(Sim::MakeSmbiosStructures(d));
     },
     {"VURN08A", "VURN08C"}, nullptr},
    {"DriveSerial", [](Sim::Station& s) { s.isAdministrator = true; },
     [](Sim::Station& s) {
       const auto block = Sim::MakeIdentifyBlock("|VURN01=0\nVURN02=0|", "2.5+", "Disk");
       s.storage.drives.at(0).identify = block;
       s.storage.scsiPorts.at(0).identify[0] = block;
     },
     {"VURN04", "VURN08A", "VURN08B", "VURN08C"}, nullptr},
    {"ComputerName", [](Sim::Station&) {}, [](Sim::Station& s) { s.os.computerName = std::string("WS") + kForged; },
     {"VURN01"}, nullptr},
    // The adapter's name and description decide no gene: only its addresses do.
    {"AdapterData", [](Sim::Station&) {},
     [](Sim::Station& s) {
       s.network.adapters.at(0).description = std::string("Gigabit") + kForged;
       s.network.adapters.at(0).name += kForged;
     },
     {}, nullptr},
    {"StateFile",
     [](Sim::Station& s) {
       UseDataFolder(s);
       WriteNumber("0A1B2C3D");
     },
     // A state file holds at most 52 bytes: room for a shorter forgery.
     [](Sim::Station&) { WriteNumber("0A1B|VURN01=DEADBEEF\nVURN02=0"); }, {"VURN03"},
     "0A1B?VURN01=DEADBEEF?VURN02=0"},
};

std::string DnaPlaintext(const SourceCase& c, bool forged) {
  StationTest t(Sim::MakeDefaultStation());
  c.prepare(t.station());
  if (forged) c.forge(t.station());
  Vurn::Hardware::CVurnHardware hardware;
  Vurn::Genes::StationCall call(hardware);
  const std::string options = Support::BuildRunOptions(kPassword, "duz", nullptr, nullptr, 0);
  return Vurn::Settings::BuiltInEnvelope().Open(Support::BuildDnaText(&call, options, "duz", ""), kPassword);
}

class GeneValueSeparators : public ::testing::TestWithParam<SourceCase> {};

TEST_P(GeneValueSeparators, ChangeOnlyTheGenesOfTheirSource) {
  const SourceCase& c = GetParam();
  FixedClock clock(kClock);
  const Pairs genuine = Cut(DnaPlaintext(c, false));
  const Pairs forged = Cut(DnaPlaintext(c, true));
  ASSERT_EQ(Keys(forged), Keys(genuine));
  for (std::size_t i = 0; i < genuine.size(); ++i) {
    SCOPED_TRACE(genuine[i].first);
    if (c.genes.count(genuine[i].first) == 0) {
      EXPECT_EQ(forged[i].second, genuine[i].second);
    } else {
      EXPECT_NE(forged[i].second, genuine[i].second);
      if (c.forgedValue != nullptr) {
        EXPECT_EQ(forged[i].second, c.forgedValue);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, GeneValueSeparators, ::testing::ValuesIn(kSources),
                         [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

// The report of a browser whose version would forge the station key, the
// network key and the digests: only the browser field changes.
TEST(GeneValueSeparators, AForgedBrowserVersionChangesOnlyTheBrowserField) {
  FixedClock clock(kClock);
  auto open = [](const std::string& version) {
    StationTest t(Sim::MakeDefaultStation());
    if (!version.empty()) SetBrowserVersion(t.station(), version);
    Vurn::Server::OpenedReport r = Vurn::Server::OpenReport(IdentificaEstacao(), Vurn::Server::BuiltInSettings());
    EXPECT_TRUE(r.ok()) << r.Message();
    Vurn::Server::Fields own;
    for (const auto& f : r.fields) {
      if (f.first != "60") own.push_back(f);
    }
    return own;
  };
  const Vurn::Server::Fields genuine = open("");
  const Vurn::Server::Fields forged = open("8.0|VURN01=DEADBEEF|VURN02=0|VURN08A=x");
  ASSERT_EQ(genuine.size(), forged.size());
  for (std::size_t i = 0; i < genuine.size(); ++i) {
    SCOPED_TRACE(genuine[i].first);
    EXPECT_EQ(forged[i].first, genuine[i].first);
    if (genuine[i].first == "36") {
      EXPECT_EQ(genuine[i].second, "IE8.00.7601.17514");
      EXPECT_EQ(forged[i].second, "IE8.0?VURN01=DEADBEEF?VURN02=0?VURN08A=x");
    } else {
      EXPECT_EQ(forged[i].second, genuine[i].second);
    }
  }
}

}  // namespace
