// Reports the library makes on a simulated station from texts and paths
// that try to pass for fields, and the same reports damaged: each opens
// whole or gives its status.
#include <gtest/gtest.h>

#include <string>

#include "../../include/vurnmsb.h"
#include "platform/sim/processes/station_processes.h"
#include "server/built_in_settings.h"
#include "station_fixture.h"

namespace Sim = Vurn::Platform::Sim;

namespace {

using Vurn::Server::OpenStatus;

const std::string kJavaPath = "C:\\Program Files\\Java\\jre6\\bin\\java.exe";  // the default station's host

Vurn::Server::OpenedReport Open(const std::string& report) {
  return Vurn::Server::OpenReport(report, Vurn::Server::BuiltInSettings());
}

TEST(CraftedReports, FirstTextsThatLookLikeFieldsOpenWhole) {
  StationTest t(Sim::MakeDefaultStation());
  const std::string genuine = IdentificaEstacao();
  const auto plain = Open(genuine);
  ASSERT_TRUE(plain.ok()) << plain.Message();
  const std::string environment = *plain.Field("56");

  const std::string texts[] = {
      "x|32=0||2=E9.9.9.9|56=1|60=AAAA",
      // A whole tail of another report, host record included.
      "x|32=0||2=E1.2.0.0|56=1|36=IE8|35=1.1.1.1.1.1.1.1|41=00|42=01|43=02|44=03|45=04|46=05|47=06|60=" +
          *plain.Field("60"),
      "a=b|c;d",
      ";L=1;M=;",
      "|32=0|",
      // A line feed, the DNA's record separator, travels sealed inside it.
      "a\nVURN01=DEADBEEF\n|32=0|",
      // "Ação é" typed on a Western station: Windows-1252 bytes.
      "\x41\xE7\xE3\x6F\x20\xE9",
      "\x80\x9F\xA0\xFF",
  };
  for (const std::string& first : texts) {
    SCOPED_TRACE(first);
    const auto r = Open(PegaSolicitacao(first.c_str(), "|2=", "", "=", ";"));
    ASSERT_TRUE(r.ok()) << r.Message();
    ASSERT_EQ(r.request.size(), 4u);
    EXPECT_EQ(r.request[2], (std::pair<std::string, std::string>{"8", first}));
    EXPECT_EQ(r.request[0].second, std::to_string(Vurn::Server::SignedChecksum(first + "|2==;")));
    EXPECT_EQ(*r.Field("56"), environment);
    EXPECT_EQ(*r.HostField("K"), kJavaPath);
    // The station's own fields are those of a report without texts.
    Vurn::Server::Fields own;
    for (const auto& f : r.fields) {
      if (f.first != "50" && f.first != "60") own.push_back(f);
    }
    Vurn::Server::Fields plainOwn;
    for (const auto& f : plain.fields) {
      if (f.first != "60") plainOwn.push_back(f);
    }
    EXPECT_EQ(own, plainOwn);
  }
  // An empty first text with others: no pair 8.
  const auto r = Open(PegaConfirmacao("", "|32=0||2=", ""));
  ASSERT_TRUE(r.ok()) << r.Message();
  EXPECT_EQ(r.request.size(), 3u);
  EXPECT_EQ(r.Field("50")->substr(r.Field("50")->size() - 6), "|32=0|");
}

TEST(CraftedReports, AHostPathHoldingFieldsOpensWhole) {
  StationTest t(Sim::MakeDefaultStation());
  const std::string path = "C:\\Apps;L=1;M=;\\Java\\bin\\java.exe";
  t.station().processes.hostExecutable = path;
  const auto r = Open(IdentificaEstacao());
  ASSERT_TRUE(r.ok()) << r.Message();
  EXPECT_EQ(*r.HostField("K"), path);
  EXPECT_EQ(*r.HostField("L"), std::to_string(Vurn::Server::SignedChecksum(path)));
  EXPECT_TRUE(r.pathChecksumOk);
}

TEST(CraftedReports, DamagedReportsGiveTheirStatus) {
  StationTest t(Sim::MakeDefaultStation());
  const std::string good = PegaSolicitacao("1234", "5", "", "678", "9");
  ASSERT_EQ(Open(good).status, OpenStatus::kOpened);
  EXPECT_EQ(Open(good.substr(0, 8)).status, OpenStatus::kTruncated);
  EXPECT_EQ(Open(good.substr(0, good.size() / 8 * 4)).status, OpenStatus::kTruncated);
  EXPECT_EQ(Open(good + std::string(30 << 20, 'A')).status, OpenStatus::kTooLarge);
  EXPECT_EQ(Open(good + "AAAA").status, OpenStatus::kNotAReport);

  Vurn::Server::ServerSettings otherHost = Vurn::Server::BuiltInSettings();
  otherHost.hostKey[0] = static_cast<char>(otherHost.hostKey[0] == 'x' ? 'y' : 'x');
  const auto r = Vurn::Server::OpenReport(good, otherHost);
  EXPECT_EQ(r.status, OpenStatus::kHostRecordDoesNotOpen);
  EXPECT_EQ(r.request.size(), 4u);  // what did open is still there
  EXPECT_TRUE(r.hostRecord.empty());
}

}  // namespace
