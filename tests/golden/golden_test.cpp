// The golden reports: every case remade by the current code must give the
// recorded bytes. The recorded bytes themselves come from the code by
// design (they are what servers already rely on); that they are real reports
// is checked here by opening a few and comparing fields with values worked
// out by hand from the case's station, clock, zone, counter and texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "codec/checksum.h"
#include "codec/sealed_text.h"
#include "settings/settings.h"
#include "golden_cases.h"
#include "platform/sim/os/station_os.h"
#include "platform/sim/processes/station_processes.h"
#include "platform/sim/station.h"
#include "server/built_in_settings.h"
#include "settings/built_in_seal.h"

namespace Sim = Vurn::Platform::Sim;

namespace {

using Vurn::Server::Fields;

const std::string kSource = VURN_SOURCE_DIR;

const std::vector<Golden::Case>& Cases() {
  static const std::vector<Golden::Case> cases = Golden::LoadManifest(Golden::ManifestPath(kSource));
  return cases;
}

const std::map<std::string, std::string>& Records() {
  static const std::map<std::string, std::string> records = Golden::ReadReportsFile(Golden::ReportsPath(kSource));
  return records;
}

const Golden::Case& CaseNamed(const std::string& name) {
  for (const auto& c : Cases()) {
    if (c.name == name) return c;
  }
  throw std::runtime_error("no golden case " + name);
}

// The recorded report of a case stored as text.
std::string RecordedReport(const std::string& name) {
  const std::string& record = Records().at(name);
  EXPECT_EQ(record.compare(0, 5, "text "), 0) << name << " is not stored as text";
  return record.substr(5);
}

std::string Signed(std::uint32_t v) { return std::to_string(static_cast<std::int32_t>(v)); }
std::string SignedChecksum(const std::string& text) { return Signed(Vurn::Codec::Crc32OfString(text, 0xFFFFFFFFu)); }
// Field I when the store held the counter n before the report.
std::string CounterField(std::uint64_t n, std::uint32_t next) {
  return Signed(Vurn::Codec::Crc32OfString(std::to_string(n), 0xFFFFFFFFu) ^ next);
}

// The report's plaintext, opened with the codec alone rather than the
// opener: the opener's own parsing is not what is being checked.
std::string Plaintext(std::string report) {
  std::replace(report.begin(), report.end(), ';', '/');
  return Vurn::Settings::OpenText(report, Vurn::Settings::ReportKey());
}

// The host record's plaintext: the sealed text after the last "|60=".
std::string HostRecordPlaintext(const std::string& plaintext) {
  const std::size_t at = plaintext.rfind("|60=");
  if (at == std::string::npos) return std::string();
  return Vurn::Settings::OpenText(plaintext.substr(at + 4), Vurn::Settings::HostKey());
}

std::string Field(const Fields& fields, const std::string& key) {
  for (const auto& f : fields) {
    if (f.first == key) return f.second;
  }
  return "<absent>";
}

Vurn::Server::OpenedReport Open(const std::string& report) {
  const auto r = Vurn::Server::OpenReport(report, Vurn::Server::BuiltInSettings());
  if (!r.ok()) throw std::runtime_error("does not open: " + r.Message());
  return r;
}

std::shared_ptr<Sim::Station> StationOf(const Golden::Case& c) {
  return c.station == "default" ? Sim::MakeDefaultStation() : Sim::LoadStationProfileFile(kSource + "/" + c.station);
}

// Field 1: the checksum of the computer name, the system volume's serial and
// the mixing constant.
std::string StationKeyOf(const Sim::Station& s) {
  const auto serial = s.os.volumeSerials.find("C:\\");
  return Vurn::Codec::FormatHex32(Vurn::Codec::Crc32OfString(s.os.computerName.value_or(""), 0xFFFFFFFFu) ^
                           (serial == s.os.volumeSerials.end() ? 0u : serial->second) ^
                           Vurn::Settings::StationMixingConstant());
}

TEST(Golden, EveryCaseMakesTheRecordedBytes) {
  const auto differences = Golden::CompareAll(Cases(), Records(), kSource);
  for (const auto& d : differences) ADD_FAILURE() << "golden case " << d.name << ": " << d.what;
}

TEST(Golden, EveryStationProfileIsRecordedForEveryOperation) {
  std::set<std::pair<std::string, std::string>> recorded;
  for (const auto& c : Cases()) recorded.emplace(c.station, c.operation);
  std::vector<std::string> stations = {"default"};
  for (const auto& entry : std::filesystem::directory_iterator(kSource + "/tests/profiles")) {
    if (entry.path().extension() == ".json") stations.push_back("tests/profiles/" + entry.path().filename().string());
  }
  for (const auto& station : stations) {
    for (const char* op : {"IdentificaEstacao", "PegaSolicitacao", "PegaConfirmacao"}) {
      EXPECT_EQ(recorded.count({station, op}), 1u) << station << " has no golden " << op;
    }
  }
}

// Every report stored as text is a sealed report whose plaintext starts with
// the fixed prefix and ends with a host record that opens.
TEST(Golden, EveryRecordedTextIsASealedReport) {
  for (const auto& c : Cases()) {
    const std::string& record = Records().at(c.name);
    if (record.compare(0, 5, "text ") != 0) continue;
    const std::string plain = Plaintext(record.substr(5));
    EXPECT_EQ(plain.compare(0, 4, "3|1="), 0) << c.name;
    const std::string host = HostRecordPlaintext(plain);
    EXPECT_EQ(host.compare(0, 2, "A="), 0) << c.name;
    EXPECT_GE(host.size(), 3u);
    EXPECT_EQ(host.substr(host.size() < 3 ? 0 : host.size() - 3), "M=;") << c.name;
  }
}

struct HostRecordCase {
  const char* name;
  const char* localTime;   // the case's clock in its zone, written by hand
  std::string counterField;
};

TEST(Golden, HostRecordsFollowFromClockZoneCounterAndStation) {
  const HostRecordCase cases[] = {
      // 07:04:09 UTC read eight hours behind: the evening before.
      {"default.IdentificaEstacao", "03/04/2009 23:04:09", CounterField(0, 1)},
      {"desktop.IdentificaEstacao", "03/04/2009 23:04:09", CounterField(41, 42)},
      // The counter stays at the 32-bit limit.
      {"laptop.PegaSolicitacao.ascii", "03/04/2009 23:04:09", CounterField(4294967295u, 0xFFFFFFFFu)},
      {"vmware.PegaConfirmacao.ascii", "03/04/2009 23:04:09", CounterField(1, 2)},
      // Five and a half hours ahead of noon on a leap day.
      {"windows_xp.IdentificaEstacao", "02/29/2000 17:30:00", CounterField(0, 1)},
      // The first second past a signed 32-bit time.
      {"no_adapters.PegaConfirmacao.ascii", "01/19/2038 03:14:08", CounterField(0, 1)},
  };
  for (const auto& hc : cases) {
    SCOPED_TRACE(hc.name);
    const auto station = StationOf(CaseNamed(hc.name));
    const auto r = Open(RecordedReport(hc.name));
    EXPECT_EQ(Field(r.fields, "1"), StationKeyOf(*station));
    EXPECT_EQ(Field(r.fields, "2"), "E1.2.0.0");
    const Fields& h = r.hostRecord;
    EXPECT_EQ(Field(h, "G"), hc.localTime);
    EXPECT_EQ(Field(h, "H"), SignedChecksum(hc.localTime));
    EXPECT_EQ(Field(h, "I"), hc.counterField);
    EXPECT_EQ(Field(h, "K"), station->processes.hostExecutable);
    EXPECT_EQ(Field(h, "L"), SignedChecksum(station->processes.hostExecutable));
  }
  // A value known apart from this code: the L of the default host path.
  const auto r = Open(RecordedReport("default.IdentificaEstacao"));
  EXPECT_EQ(Field(r.hostRecord, "K"), "C:\\Program Files\\Java\\jre6\\bin\\java.exe");
  EXPECT_EQ(Field(r.hostRecord, "L"), "-79640464");
}

struct RequestCase {
  const char* name;
  std::string first;   // field 8
  std::string joined;  // what field 6 is the checksum of
};

TEST(Golden, RequestFieldsFollowFromTheTexts) {
  const RequestCase cases[] = {
      {"default.PegaSolicitacao.ascii", "CLIENTE-0042", "CLIENTE-0042PEDIDO 72009-03-04R$ 150,00ok"},
      {"windows_nt4.PegaConfirmacao.ascii", "CLIENTE-0042", "CLIENTE-0042PEDIDO 7CONFIRMADO"},
      // Windows-1252 bytes travel as they are.
      {"default.PegaSolicitacao.cp1252", "A\xE7\xE3o \xE9", "A\xE7\xE3o \xE9\x80\xFF\xA0z"},
      {"default.PegaConfirmacao.cp1252", "A\xE7\xE3o \xE9", "A\xE7\xE3o \xE9\xFE"},
  };
  for (const auto& rc : cases) {
    SCOPED_TRACE(rc.name);
    const auto r = Open(RecordedReport(rc.name));
    const Fields expected = {{"6", SignedChecksum(rc.joined)}, {"7", "0"}, {"8", rc.first}, {"32", "0"}};
    EXPECT_EQ(r.request, expected);
  }
  // An empty first text leaves field 8 out; empty and null texts leave out
  // the request fields altogether, so a null text reports as an empty one.
  const auto emptyFirst = Open(RecordedReport("default.PegaSolicitacao.empty_first"));
  EXPECT_EQ(emptyFirst.request, (Fields{{"6", SignedChecksum("bde")}, {"7", "0"}, {"32", "0"}}));
  EXPECT_EQ(Field(Open(RecordedReport("default.PegaSolicitacao.empty")).fields, "50"), "<absent>");
  EXPECT_EQ(Records().at("default.PegaSolicitacao.null"), Records().at("default.PegaSolicitacao.empty"));
}

// Texts that imitate the report's own separators, and a host path that
// imitates the host record's, stand in the plaintext whole.
TEST(Golden, CraftedTextsAndPathsStandWhole) {
  const std::string crafted = "x|32=0||2=E9.9.9.9|56=1|60=AAAA";
  const std::string joined = crafted + "a=b;c|=;;L=1;M=;";
  const std::string path = "C:\\Apps;L=1;M=;\\Java\\bin\\java.exe";
  for (const char* name : {"default.PegaSolicitacao.separators", "host_path_semicolon.PegaSolicitacao.separators"}) {
    SCOPED_TRACE(name);
    const std::string plain = Plaintext(RecordedReport(name));
    EXPECT_NE(plain.find("|50=6=" + SignedChecksum(joined) + "|7=0|8=" + crafted + "|32=0||2=E1.2.0.0|"),
              std::string::npos);
  }
  const std::string host = HostRecordPlaintext(Plaintext(RecordedReport("host_path_semicolon.IdentificaEstacao")));
  const std::string tail = "K=" + path + ";L=" + SignedChecksum(path) + ";M=;";
  ASSERT_GE(host.size(), tail.size());
  EXPECT_EQ(host.substr(host.size() - tail.size()), tail);
}

// A long first text is recorded by its digest; remade, it opens to the text.
TEST(Golden, ALongFirstTextIsCarriedWhole) {
  const Golden::Case& c = CaseNamed("default.PegaConfirmacao.64KiB");
  const std::string report = Golden::MakeReport(c, kSource);
  EXPECT_EQ(Golden::Record(report), Records().at(c.name));
  const auto r = Open(report);
  EXPECT_EQ(Field(r.request, "8"), std::string(65536, 'a'));
  EXPECT_EQ(Field(r.request, "6"), SignedChecksum(std::string(65536, 'a') + "23"));
}

}  // namespace
