// Whole reports of simulated stations, made through the plain exports and
// opened as the server opens them. Every expected value is worked out here
// from what the station profile puts into the machine: the raw texts of the
// table below are written by hand from the profiles, and the digests are
// formed from them by the report's rules with the checksum alone.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "../../include/vurnmsb.h"
#include "codec/checksum.h"
#include "settings/settings.h"
#include "fixed_clock.h"
#include "options/vurn_option.h"
#include "platform/sim/cpu/station_cpu.h"
#include "platform/sim/station.h"
#include "server/built_in_settings.h"
#include "station_fixture.h"

namespace {

using Vurn::Codec::Crc32Hex;
using Vurn::Server::Fields;

// 2009-03-05 07:04:09 UTC, read eight hours behind UTC: the evening before.
constexpr std::time_t kClock = 1236236649;
const char kZone[] = "VRN+08";
const char kLocalTime[] = "03/04/2009 23:04:09";
const std::string kMode = "duz";

// What each profile's machine holds, as the report's sources see it.
struct StationCase {
  const char* profile;
  const char* computerName;
  std::uint32_t volumeSerial;     // of C:\ (0 when the station has no C:)
  const char* macList;            // current addresses, greatest first, as listed
  const char* permanentMacList;   // burned-in addresses in the order of the current ones
  const char* diskSerial;
  const char* uuid;               // formatted from the profile's UUID bytes
  const char* board;
  const char* folderSeconds;      // low 32 bits of the Windows folder's write time, signed
  int vmKind;
  const char* environment;
  const char* browser;            // code and product version
  const char* osVersion;
  const char* hostPath;
};

const StationCase kStations[] = {
    // Two wired adapters, the greater address first; the wireless one is not
    // Ethernet. The Realtek's burned-in address differs from its current one.
    // A standard user cannot read the disk.
    {"desktop", "OFFICE-DESK-07", 0x5A3C91E7u, "00:E0:4C:68:01:A200:1B:21:3A:5C:7E",
     "00:E0:4C:68:01:9900:1B:21:3A:5C:7E", "", "5D2C4A1E-8B3F-4E07-9C61-2A7D4F0E8B13", "0KRC95", "1298403371", 0,
     "0", "IE8.00.7601.17514", "2.6.1.7601.1.0.1.256", "C:\\Program Files\\Java\\jre6\\bin\\java.exe"},
    // The host-only adapter of a VM product and the dial-up pseudo adapter are
    // left out; the folder time carries a fraction of a second; the board
    // name's tab shows as "."; the browser is two steps up from java.exe.
    {"laptop", "LAPTOP-SALES3", 0x0DF1E2C3u, "00:1F:16:0A:0B:0C", "00:1F:16:0A:0B:0C", "    WD-WXB1A23456789",
     "33221100-5544-7766-8899-AABBCCDDEEFF", "JM50.HR", "1331803800", 0, "4", "MZ24.0", "2.6.0.6002.2.0.1.768",
     "C:\\Program Files\\Java\\jre7\\bin\\java.exe"},
    // The only adapter has a VMware address, so there is no network identity;
    // SMBIOS 2.4 keeps the UUID bytes in stored order; the VM outranks the
    // battery.
    {"vmware", "VM-BUILD-01", 0x7E11C0DEu, "", "", "", "564D8E1F-2A3B-4C5D-6E7F-8091A2B3C4D5",
     "440BX Desktop Reference Platform", "1372666542", 1, "1", "CR31.0.1650.63", "2.6.1.7601.1.0.3.272",
     "C:\\Program Files\\Google\\Chrome\\Application\\Chrome.EXE"},
    // Windows 8 reports 6.2, which is not recognised: no SMBIOS table. The
    // VirtIO adapter's device does not open, so it has no burned-in address.
    // No known browser within two steps: the grandparent is reported.
    {"virtualbox", "VBOX-TEST", 0xC0FFEE01u, "52:54:00:12:34:56", "", "", "", "", "-1", 3, "1",
     "[explorer]6.2.9200.16384", "2.6.2.9200.0.0.1.256", "C:\\Program Files\\Java\\jre8\\bin\\java.exe"},
    // SMBIOS 2.3 through physical memory; a battery flag of 255 counts as a
    // battery.
    {"windows_xp", "XP-RECEPCAO", 0x2C8E4F10u, "00:11:43:D5:6E:2A", "00:11:43:D5:6E:2A", "",
     "4C4C4544-004B-3510-804D-B7C04F4B3258", "0FJ030", "1208174400", 0, "4", "MZ3.6.28", "2.5.1.2600.3.0.1.256",
     "C:\\Program Files\\Mozilla Firefox\\firefox.exe"},
    // MACs through NetBIOS, one per LANA. The virtual-machine test asks the
    // shared list unfiltered before the facade asks it filtered, so the dial-up
    // entry stays in. Disk and burned-in addresses are closed off, there is no
    // SMBIOS table, no C: and no toolhelp to walk up from java.exe.
    {"windows_nt4", "NT4SERVER", 0u, "44:45:53:54:00:0100:60:08:AA:BB:CC00:60:08:AA:BB:CC", "", "", "", "",
     "944006399", 0, "0", "[]", "2.4.0.1381.0.0.83.0", "C:\\Program Files\\JavaSoft\\JRE\\1.3\\bin\\java.exe"},
    // No adapters at all; a remote session; a Windows folder written after
    // 2038-01-19 gives a negative 32-bit time; SMBIOS 2.6 swaps the first
    // three UUID fields; a 15-character computer name.
    {"no_adapters", "KIOSK-TERMINAL1", 0xFFFFFFFFu, "", "", "", "D4C3B2A1-F6E5-1807-293A-4B5C6D7E8F90", "KIOSK-MB",
     "-2146372096", 0, "8", "OP12.16", "2.6.1.7601.1.0.1.256", "C:\\Program Files\\Opera\\opera.exe"},
};

struct Operation {
  const char* name;
  std::function<const char*()> call;
  const char* requestFields;  // field "50", or null when there is none
  Fields request;
};

// "123456789" checksums to 0x3E543DF2 and "a" to 0x9FB08ED5 in this system.
const std::vector<Operation>& Operations() {
  static const std::vector<Operation> operations = {
      {"IdentificaEstacao", [] { return IdentificaEstacao(); }, nullptr, {}},
      {"PegaSolicitacao", [] { return PegaSolicitacao("1234", "5", "", "678", "9"); },
       "6=1045708274|7=0|8=1234|32=0|", {{"6", "1045708274"}, {"7", "0"}, {"8", "1234"}, {"32", "0"}}},
      {"PegaConfirmacao without a first text", [] { return PegaConfirmacao("", "a", ""); },
       "6=-1615819051|7=0|32=0|", {{"6", "-1615819051"}, {"7", "0"}, {"32", "0"}}},
      {"PegaSolicitacao of empty texts", [] { return PegaSolicitacao("", "", "", "", ""); }, nullptr, {}},
  };
  return operations;
}

std::string Signed(std::uint32_t value) { return std::to_string(static_cast<std::int32_t>(value)); }
std::string SignedChecksum(const std::string& text) { return Signed(Vurn::Codec::Crc32OfString(text, 0xFFFFFFFFu)); }

// The processor's 25 numbers as the CPUID reader lists them, without the
// seventh (leaf 1 EBX, which names the executing processor).
std::string CpuIdWithoutSeventh(const Vurn::Platform::Sim::CpuState& cpu) {
  auto leaf = [&cpu](std::uint32_t n) {
    auto it = cpu.leaves.find(n);
    return it == cpu.leaves.end() ? std::array<std::uint32_t, 4>{} : it->second;
  };
  std::vector<std::uint32_t> values;
  auto add = [&values](const std::array<std::uint32_t, 4>& r, std::size_t count) {
    values.insert(values.end(), r.begin(), r.begin() + count);
    values.push_back(9);
  };
  add(leaf(0), 4);
  add(leaf(1), 3);
  const std::array<std::uint32_t, 4> top = leaf(0x80000000u);
  add(top[0] > 0x80000003u ? leaf(0x80000002u) : top, 4);
  add(leaf(0x80000003u), 4);
  add(leaf(0x80000004u), 4);
  values.push_back(0);
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 6) text += Signed(values[i]) + "|";
  }
  return text;
}

// Every field of the report but "60", in report order.
Fields ExpectedFields(const StationCase& c, const std::string& cpuid, const char* requestFields) {
  const std::string stationKey = Vurn::Codec::FormatHex32(Vurn::Codec::Crc32OfString(c.computerName, 0xFFFFFFFFu) ^
                                                   c.volumeSerial ^ Vurn::Settings::StationMixingConstant());
  const std::string networkKey = *c.macList != '\0' ? Crc32Hex(c.macList) : "0";
  const std::string disk = Crc32Hex(c.diskSerial);
  const std::string permanent = Crc32Hex(c.permanentMacList);
  const std::string cpu = Crc32Hex(cpuid);
  const std::string folder = Crc32Hex(c.folderSeconds);
  const std::string vm = std::to_string(c.vmKind);
  const std::string all = Crc32Hex(c.uuid + std::string(c.board) + c.folderSeconds + cpuid + c.diskSerial + vm);
  const std::string uuidCpuDisk = Crc32Hex(c.uuid + cpuid + c.diskSerial + vm);
  const std::string boardFolderDisk = Crc32Hex(c.board + std::string(c.folderSeconds) + c.diskSerial + vm);
  auto digest = [](const std::string& text) { return Crc32Hex(text + kMode); };

  Fields f = {{"1", stationKey}, {"28", networkKey}, {"3", "30"}};
  if (requestFields != nullptr) f.emplace_back("50", requestFields);
  const Fields rest = {
      {"2", "E1.2.0.0"},
      {"56", c.environment},
      {"36", c.browser},
      {"35", c.osVersion},
      {"41", "00" + stationKey + (networkKey == "0" ? "00000000" : networkKey)},
      {"42", "01" + digest(disk) + digest(permanent)},
      {"43", "02" + digest(cpu) + digest(folder)},
      {"44", "03" + digest(stationKey + networkKey + disk) + digest(permanent + cpu + folder)},
      {"45", "04" + digest(all)},
      {"46", "05" + digest(uuidCpuDisk)},
      {"47", "06" + digest(boardFolderDisk)},
  };
  f.insert(f.end(), rest.begin(), rest.end());
  return f;
}

// The host record of the k-th report (0-based) on a fresh registry.
Fields ExpectedHostRecord(const StationCase& c, const std::string& cpuid, int k) {
  const std::string time = kLocalTime;
  const std::uint32_t sequence =
      Vurn::Codec::Crc32OfString(std::to_string(k), 0xFFFFFFFFu) ^ static_cast<std::uint32_t>(k + 1);
  return {{"A", Crc32Hex(cpuid)},
          {"B", Crc32Hex(c.diskSerial)},
          {"C", Crc32Hex(c.uuid)},
          {"D", Crc32Hex(c.board)},
          {"E", Crc32Hex(std::to_string(c.vmKind))},
          {"F", Crc32Hex(c.folderSeconds)},
          {"G", time},
          {"H", SignedChecksum(time)},
          {"I", Signed(sequence)},
          {"J", ""},
          {"K", c.hostPath},
          {"L", SignedChecksum(c.hostPath)},
          {"M", ""}};
}

bool PrintableWithoutSlash(const std::string& text) {
  for (char c : text) {
    if (c < 0x21 || c > 0x7E || c == '/') return false;
  }
  return true;
}

void PrintTo(const StationCase& c, std::ostream* os) { *os << c.profile; }

class StationReports : public ::testing::TestWithParam<StationCase> {};

TEST_P(StationReports, EveryFieldAndTheHostRecordFollowFromTheStation) {
  const StationCase& c = GetParam();
  StationTest t(Vurn::Platform::Sim::LoadStationProfileFile(std::string(VURN_SOURCE_DIR) + "/tests/profiles/" +
                                                            c.profile + ".json"));
  FixedClock clock(kClock);
  FixedTimeZone zone(kZone);
  const std::string cpuid = CpuIdWithoutSeventh(t.station().cpu);

  const char* firstBuffer = nullptr;
  std::string firstText;
  int k = 0;
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(op.name);
    const int opened = t.station().calls.Count("InternetOpenA");
    const int sent = t.station().calls.Count("HttpSendRequestA");
    const int handles = t.station().openHandles;
    const auto start = std::chrono::steady_clock::now();
    const char* result = op.call();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_NE(result, nullptr);
    const std::string report = result;
    if (firstBuffer == nullptr) firstBuffer = result, firstText = report;

    EXPECT_TRUE(PrintableWithoutSlash(report));
    EXPECT_EQ(report.find(".htm"), std::string::npos);
    // The date query has no address: nothing is asked of the network, not
    // even a session opened, and it costs no time.
    EXPECT_EQ(t.station().calls.Count("InternetOpenA"), opened);
    EXPECT_EQ(t.station().calls.Count("HttpSendRequestA"), sent);
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    EXPECT_EQ(t.station().openHandles, handles);

    const auto r = Vurn::Server::OpenReport(report, Vurn::Server::BuiltInSettings());
    ASSERT_TRUE(r.ok()) << r.Message();
    ASSERT_FALSE(r.fields.empty());
    EXPECT_EQ(r.fields.back().first, "60");
    EXPECT_EQ(Fields(r.fields.begin(), r.fields.end() - 1), ExpectedFields(c, cpuid, op.requestFields));
    EXPECT_EQ(r.request, op.request);
    EXPECT_EQ(r.hostRecord, ExpectedHostRecord(c, cpuid, k));
    ++k;
  }
  EXPECT_EQ(Vurn::Options::OptionStore()->Get("SequentialNumber"), std::to_string(k));
  // Each export has a buffer of its own.
  EXPECT_EQ(std::string(firstBuffer), firstText);
}

INSTANTIATE_TEST_SUITE_P(Profiles, StationReports, ::testing::ValuesIn(kStations),
                         [](const ::testing::TestParamInfo<StationCase>& info) { return std::string(info.param.profile); });

}  // namespace
