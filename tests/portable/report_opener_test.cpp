#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "codec/checksum.h"
#include "codec/sealed_text.h"
#include "codec/settings.h"
#include "server/report_opener.h"
#include "server/settings_file.h"

namespace {

using Vurn::Server::BuiltInSettings;
using Vurn::Server::OpenReport;

// A report as an operation returns it: sealed, "/" written as ";".
std::string Sealed(const std::string& text) {
  std::string s = Vurn::SealText(text, Vurn::Settings::ReportKey());
  std::replace(s.begin(), s.end(), '/', ';');
  return s;
}

std::string Signed(const std::string& text) {
  return std::to_string(static_cast<std::int32_t>(Vurn::Crc32OfString(text, 0xFFFFFFFFu)));
}

TEST(ReportOpener, SplitsFieldsRequestFieldsAndTheHostRecord) {
  const std::string record = "A=a;B=b;C=c;D=d;E=e;F=f;G=03/05/2009 07:04:09;H=" + Signed("03/05/2009 07:04:09") +
                             ";I=7;J=;K=c:\\x;y.exe;L=" + Signed("c:\\x;y.exe") + ";M=;";
  const std::string host = Vurn::SealText(record, Vurn::Settings::HostKey());
  const std::string text =
      "3|1=AB|3=30|50=6=5|7=0|8=a|b=c|32=0||2=E1.2.0.0|41=00|42=01|43=02|44=03|45=04|46=05|47=06|60=" + host;
  std::string error;
  auto r = OpenReport(Sealed(text), BuiltInSettings(), &error);
  ASSERT_TRUE(r.has_value()) << error;
  EXPECT_EQ(r->prefix, "3");
  ASSERT_EQ(r->fields.size(), 12u);
  EXPECT_EQ(r->fields[0], (std::pair<std::string, std::string>{"1", "AB"}));
  EXPECT_EQ(r->fields[2], (std::pair<std::string, std::string>{"50", "6=5|7=0|8=a|b=c|32=0|"}));
  EXPECT_EQ(r->fields[3], (std::pair<std::string, std::string>{"2", "E1.2.0.0"}));
  EXPECT_EQ(r->fields.back().first, "60");
  EXPECT_EQ(r->requestFields, (Vurn::Server::Fields{{"6", "5"}, {"7", "0"}, {"8", "a|b=c"}, {"32", "0"}}));
  ASSERT_TRUE(r->hostRecord.has_value());
  EXPECT_EQ(r->hostRecord->fields.size(), 13u);
  EXPECT_EQ(r->hostRecord->fields[10], (std::pair<std::string, std::string>{"K", "c:\\x;y.exe"}));
  EXPECT_TRUE(r->hostRecord->timeChecksumOk);
  EXPECT_TRUE(r->hostRecord->pathChecksumOk);
  const std::string json = Vurn::Server::ReportToJson(*r);
  EXPECT_NE(json.find("\"8\": \"a|b=c\""), std::string::npos);
}

TEST(ReportOpener, ChecksumsThatDoNotMatchAreShown) {
  const std::string host = Vurn::SealText("A=;B=;C=;D=;E=;F=;G=x;H=1;I=1;J=;K=p;L=2;M=;", Vurn::Settings::HostKey());
  auto r = OpenReport(Sealed("3|3=30|2=E|60=" + host), BuiltInSettings(), nullptr);
  ASSERT_TRUE(r && r->hostRecord);
  EXPECT_FALSE(r->hostRecord->timeChecksumOk);
  EXPECT_FALSE(r->hostRecord->pathChecksumOk);
}

TEST(ReportOpener, BadInputIsAnErrorNeverACrash) {
  const std::string good = Sealed("3|3=30|2=E|60=");
  const char* const bad[] = {"", "not base64 at all!", "QUJD", "3|3=30"};
  for (const char* text : bad) {
    std::string error;
    EXPECT_FALSE(OpenReport(text, BuiltInSettings(), &error).has_value()) << text;
    EXPECT_FALSE(error.empty());
  }
  // Other settings do not open it.
  Vurn::Server::SettingsValues other = BuiltInSettings();
  other.reportKey[0] = static_cast<char>(other.reportKey[0] == 'A' ? 'B' : 'A');
  EXPECT_FALSE(OpenReport(good, other, nullptr).has_value());
  // Texts that open but are not reports.
  for (const char* text : {"4|3=30", "3|x=1|", "3|1", "3|50=6=1|7=0|", "3"}) {
    EXPECT_FALSE(OpenReport(Sealed(text), BuiltInSettings(), nullptr).has_value()) << text;
  }
  // Every truncation of a good report: an error or a report, nothing else.
  for (std::size_t n = 0; n < good.size(); ++n) OpenReport(good.substr(0, n), BuiltInSettings(), nullptr);
}

TEST(HostRecordText, NeedsEveryLetterInOrder) {
  EXPECT_TRUE(Vurn::Server::ParseHostRecordText("A=;B=;C=;D=;E=;F=;G=;H=;I=;J=;K=;L=;M=;").has_value());
  for (const char* text : {"", "A=;", "A=;B=;C=;D=;E=;F=;G=;H=;I=;J=;K=;L=;M=", "B=;A=;C=;D=;E=;F=;G=;H=;I=;J=;K=;L=;M=;"}) {
    EXPECT_FALSE(Vurn::Server::ParseHostRecordText(text).has_value()) << text;
  }
}

std::string DevelopmentSettingsText() {
  std::ifstream in(std::string(VURN_SOURCE_DIR) + "/config/development.keys");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SettingsFile, TheDevelopmentFileGivesTheBuiltInValues) {
  std::string error;
  auto parsed = Vurn::Server::ParseSettingsText(DevelopmentSettingsText(), &error);
  ASSERT_TRUE(parsed.has_value()) << error;
  const auto built = BuiltInSettings();
  // Compared without printing: these are keys.
  EXPECT_TRUE(parsed->sealMarker == built.sealMarker);
  EXPECT_TRUE(parsed->sealIv == built.sealIv);
  EXPECT_TRUE(parsed->envelopeKeySuffix == built.envelopeKeySuffix);
  EXPECT_TRUE(parsed->dnaPassword == built.dnaPassword);
  EXPECT_TRUE(parsed->reportKey == built.reportKey);
  EXPECT_TRUE(parsed->hostKey == built.hostKey);
  EXPECT_TRUE(parsed->registryCacheKey == built.registryCacheKey);
  EXPECT_TRUE(parsed->memoryCacheKey == built.memoryCacheKey);
  EXPECT_TRUE(parsed->stationMixingConstant == built.stationMixingConstant);
}

TEST(SettingsFile, MalformedFilesAreRefusedWithTheNameOnly) {
  const std::string good =
      "seal_marker = 0102A0FF\nseal_iv = 0011223344556677\nenvelope_key_suffix = abcdefg\n"
      "dna_password = abcdefghijk\nreport_key = abcdefg\nhost_key = abcd\nregistry_cache_key = abcdefghijklm\n"
      "memory_cache_key = 4294967295\nstation_mixing_constant = 0x89ABCDEF\n";
  auto ok = Vurn::Server::ParseSettingsText("# comment\n\n" + good, nullptr);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->sealMarker, std::string("\x01\x02\xA0\xFF", 4));
  EXPECT_EQ(ok->stationMixingConstant, 0x89ABCDEFu);
  EXPECT_EQ(ok->memoryCacheKey, "4294967295");

  struct Case {
    std::string from, to, mentions;
  };
  const Case cases[] = {
      {"seal_marker = 0102A0FF", "seal_marker = 0102A0F", "seal_marker"},
      {"seal_iv = 0011223344556677", "seal_iv = 00112233445566GG", "seal_iv"},
      {"host_key = abcd", "host_key = abc", "host_key"},
      {"report_key = abcdefg", "report_key = abc|efg", "report_key"},
      {"memory_cache_key = 4294967295", "memory_cache_key = 4294967296", "memory_cache_key"},
      {"station_mixing_constant = 0x89ABCDEF", "station_mixing_constant = 89ABCDEF", "station_mixing_constant"},
      {"dna_password = abcdefghijk\n", "", "dna_password"},
      {"host_key = abcd", "host_key = abcd\nextra = 1", "extra"},
      {"host_key = abcd", "host_key abcd", "no '='"},
  };
  for (const Case& c : cases) {
    std::string text = good;
    text.replace(text.find(c.from), c.from.size(), c.to);
    std::string error;
    EXPECT_FALSE(Vurn::Server::ParseSettingsText(text, &error).has_value()) << c.to;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    EXPECT_EQ(error.find("abcd"), std::string::npos) << "an error shows a value: " << c.to;
  }
}

}  // namespace
