/*
 * Checks the text of a station report and its numbered digest fragments. Helper functions seal
 * option text such as "VURN01=X|" under a fixed password and second, and the tests pass the result
 * to the Support routes, which open it and write the fields. Plain cuts the trailing host record
 * down to a placeholder, so the remaining text can be compared whole. The later tests build the
 * same report straight from a StationFacts value and require it to equal the one read back from
 * the sealed form.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "codec/sealed_text.h"
#include "settings/settings.h"
#include "codec/vurn_string.h"
#include "entry/report.h"
#include "genes/dna_text.h"
#include "genes/station_call.h"
#include "genes/station_facts.h"
#include "support/text_routes.h"
#include "settings/built_in_seal.h"

namespace {

const char kPassword[] = "dnapassword";
// Any second: the salt is taken as it stands when a report is opened.
constexpr std::uint32_t kSealSecond = 1236236649;

std::string SealedDna(const std::string& text) {
  return Vurn::Settings::BuiltInEnvelope().Seal(text, kPassword, kSealSecond);
}

std::string Request(const std::string& fields) {
  return Vurn::Settings::BuiltInEnvelope().Seal(fields, "", kSealSecond);
}

// The plain report with its host record (which opens under the host key to a
// record of thirteen fields) shown as "60=<record>".
std::string Plain(const std::string& dnaText) {
  // The final false asks for readable text; with true the same call returns a sealed name ending
  // in ".htm".
  std::string r = Support::AssembleReport(kPassword, SealedDna(dnaText), "", 2, "", false);
  // The host record is the last field, so the search runs from the end and an earlier value
  // holding the same characters would not be cut.
  const std::size_t at = r.rfind("|60=");
  if (at == std::string::npos) return r;
  const std::string record = Vurn::Settings::OpenText(r.substr(at + 4), Vurn::Settings::HostKey());
  // A record that does not open, or has the wrong shape, leaves the report uncut. The comparison
  // in the test then fails and shows the raw record instead of hiding it behind the placeholder.
  if (std::count(record.begin(), record.end(), ';') < 13 || record.rfind("A=", 0) != 0) return r;
  return r.substr(0, at) + "|60=<record>";
}

// Without a mode, each digest is the plain checksum of its text, whose values
// for "123456789" (3E543DF2), "a" (9FB08ED5) and "abc" (5AFA2A22) are known.
TEST(Report, FieldsAndDigestsInTheirOrder) {
  // The options stand in a different order from the fields they produce: VURN15 comes last here,
  // yet its opened text becomes field 50 near the front. That text keeps its own closing bar,
  // hence the double bar after 32=0. VURN21 and VURN20 join into 36=IE8.0. In field 41 the index
  // 00 is followed by ABCDEF01 and by VURN02=0 as eight digits.
  const std::string dna = "VURN01=ABCDEF01|VURN02=0|VURN19=1.2.0.0|VURN12=4|"
                          "VURN21=IE|VURN20=8.0|VURN22=2.5.1.2600.3.0.1.256|VURN08A=abc|VURN15=" +
                          Request("6=1|7=0|32=0|") + "|";
  EXPECT_EQ(Plain(dna),
            "3|1=ABCDEF01|28=0|3=30|50=6=1|7=0|32=0||2=E1.2.0.0|56=4|36=IE8.0|35=2.5.1.2600.3.0.1.256|"
            "41=00ABCDEF0100000000|42=01|43=02|44=03|45=045AFA2A22|46=05|47=06|60=<record>");
}

// A fragment is a two-digit index followed by its digests. Index 1 takes VURN04 and VURN05, so
// "123456789" and "a" give 01, 3E543DF2 and 9FB08ED5 in a row; index 2 does the same with VURN06
// and VURN07. With one value absent, the digest of the other is dropped too and the bare index
// remains.
TEST(ReportFragment, PairDigestsNeedBothValues) {
  EXPECT_EQ(Support::ReportFragment(SealedDna("VURN04=123456789|VURN05=a|"), 1, kPassword), "0192F3C839C7649C84");
  EXPECT_EQ(Support::ReportFragment(SealedDna("VURN06=abc|VURN07=a|"), 2, kPassword), "02CC44033FB5F97176");
  EXPECT_EQ(Support::ReportFragment(SealedDna("VURN04=123456789|"), 1, kPassword), "01");
  EXPECT_EQ(Support::ReportFragment(SealedDna("VURN07=a|"), 2, kPassword), "02");
}

// Fields 3 and 2 and the seven digest fields stay even with no values behind them, field 2 as a
// lone "E". An empty request leaves field 50 out altogether.
TEST(Report, MissingValuesLeaveFieldsOutOrFragmentsBare) {
  EXPECT_EQ(Plain("VURN17=|VURN15=" + Request("") + "|"), "3|3=30|2=E|41=00|42=01|43=02|44=03|45=04|46=05|47=06|60=<record>");
  // A request envelope that does not open leaves field 50 out.
  EXPECT_EQ(Plain("VURN15=" + Vurn::Settings::BuiltInEnvelope().Seal("6=1|", "x", kSealSecond) + "|"),
            "3|3=30|2=E|41=00|42=01|43=02|44=03|45=04|46=05|47=06|60=<record>");
}

// VURN17 carries the mode. The same VURN08B text must give another digest once a mode is set,
// while the fragment still begins with its index 05.
TEST(Report, TheModeEntersEveryChecksumDigest) {
  const std::string withMode = Plain("VURN17=duz|VURN08B=123456789|");
  const std::string withoutMode = Plain("VURN08B=123456789|");
  EXPECT_NE(withMode.find("46=05"), std::string::npos);
  EXPECT_NE(withoutMode.find("46=053E543DF2"), std::string::npos);
  EXPECT_EQ(withMode.find("46=053E543DF2"), std::string::npos);
}

TEST(Report, SealedReportOpensUnderTheReportKeyAndHasNoSlash) {
  const std::string dna = "VURN01=ABCDEF01|VURN02=12345678|";
  std::string sealed = Support::AssembleReport(kPassword, SealedDna(dna), "", -1, "", true);
  ASSERT_GE(sealed.size(), 4u);
  EXPECT_EQ(sealed.substr(sealed.size() - 4), ".htm");
  // The suffix is not part of the Base64 text, so it has to go before opening.
  sealed.erase(sealed.size() - 4);
  EXPECT_EQ(sealed.find('/'), std::string::npos);
  // The sealed name carries ';' where Base64 has '/', which would split a file name into folders.
  // The swap must be undone before opening, and after the check above, since it brings slashes
  // back.
  std::replace(sealed.begin(), sealed.end(), ';', '/');
  const std::string opened = Vurn::Settings::OpenText(sealed, Vurn::Settings::ReportKey());
  // The fourth argument was -1 above and is 2 inside Plain, so the two reports are compared up to
  // field 60 and not beyond.
  EXPECT_EQ(opened.substr(0, opened.find("|60=")), Plain(dna).substr(0, Plain(dna).find("|60=")));
}

TEST(Report, ADnaThatDoesNotOpenGivesNoReport) {
  EXPECT_EQ(Support::AssembleReport("other", SealedDna("VURN01=X|"), "", -1, "", true), "");
  EXPECT_EQ(Support::AssembleReport(kPassword, "", "", -1, "", true), "");
}

// Indexes 0 to 6 exist, and 7 is refused. An empty answer means the index, the DNA or the password
// was not usable, whereas a bare "00" means the DNA opened but held no values for that fragment.
TEST(ReportFragment, IndexAndPasswordRules) {
  const std::string dna = SealedDna("VURN08C=a|");
  EXPECT_EQ(Support::ReportFragment(dna, 6, kPassword), "069FB08ED5");
  EXPECT_EQ(Support::ReportFragment(dna, 7, kPassword), "");
  EXPECT_EQ(Support::ReportFragment(dna, 6, ""), "");
  EXPECT_EQ(Support::ReportFragment("", 6, kPassword), "");
  EXPECT_EQ(Support::ReportFragment(dna, 6, "wrong"), "");
  EXPECT_EQ(Support::ReportFragment(dna, 0, kPassword), "00");
}

// A half counts as present when one of its parts is. "1234", "5" and "6789" join to "123456789",
// and "a" alone makes up Y, so both digests appear. With Y or X wholly empty, just the index 03 is
// left.
TEST(ReportFragment, CombinedDigestNeedsBothHalves) {
  // X = VURN01 + VURN02 + VURN04 and Y = VURN05 + VURN06 + VURN07.
  EXPECT_EQ(Support::ReportFragment(SealedDna("VURN01=1234|VURN02=5|VURN04=6789|VURN05=a|"), 3, kPassword),
            "033E543DF29FB08ED5");
  EXPECT_EQ(Support::ReportFragment(SealedDna("VURN01=1234|VURN02=5|"), 3, kPassword), "03");
  EXPECT_EQ(Support::ReportFragment(SealedDna("VURN06=a|"), 3, kPassword), "03");
}

// The report the pipeline writes of its facts against a second route: the
// same facts sealed as a DNA, opened and read back as an option list.
std::string WithoutHostRecord(const std::string& report) { return report.substr(0, report.rfind("|60=")); }

Vurn::Genes::StationFacts SomeFacts() {
  Vurn::Genes::StationFacts f;
  f.optionMode = "duz";
  f.runTime = "2009-Mar-05 07:04:09";
  // Must equal kPassword, because the second route opens the sealed facts with that constant.
  f.dnaPassword = kPassword;
  f.callMode = "duz";
  f.requestFields = "6=1|7=0|8=first|32=0|";
  f.stationKey = "ABCDEF01";
  f.networkKey = "0";
  // The values from here to the digests "a", "b" and "c" all differ, so a mix-up between two of
  // them changes a fragment.
  f.diskSerialChecksum = "1";
  f.burnedInMacsChecksum = "2";
  f.cpuidChecksum = "3";
  f.windowsFolderTimeChecksum = "4";
  f.allPartsDigest = "a";
  f.uuidCpuidDiskVmDigest = "b";
  f.boardFolderDiskVmDigest = "c";
  f.libraryVersion = "1.2.0.0";
  f.environmentCode = "0";
  f.browserCode = "IE";
  f.browserVersion = "8.0";
  f.windowsVersion = "2.5.1";
  return f;
}

TEST(Report, TheFactsGiveTheReportOfTheirSealedDna) {
  struct Case {
    const char* name;
    std::function<void(Vurn::Genes::StationFacts&)> edit;
  };
  // Each edit disturbs one fact. Values with a NUL, a bar or a line break matter most: they could
  // end a value early or start a new option in the sealed text, and the direct route has to come
  // out the same.
  const Case cases[] = {
      {"request fields", [](Vurn::Genes::StationFacts&) {}},
      {"no request fields", [](Vurn::Genes::StationFacts& f) { f.requestFields.clear(); }},
      {"request fields cut at a NUL",
       [](Vurn::Genes::StationFacts& f) { f.requestFields = std::string("6=1|8=fi\0rst|", 14); }},
      {"a version that would add fields",
       [](Vurn::Genes::StationFacts& f) { f.browserVersion = "8.0|VURN01=X\nVURN02=1"; }},
      {"a NUL in a value", [](Vurn::Genes::StationFacts& f) { f.stationKey = std::string("AB\0CD", 5); }},
      {"no mode", [](Vurn::Genes::StationFacts& f) { f.optionMode.clear(); }},
      {"no network key", [](Vurn::Genes::StationFacts& f) { f.networkKey.clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy per case keeps one edit from reaching the next.
    Vurn::Genes::StationFacts facts = SomeFacts();
    c.edit(facts);
    Vurn::Genes::StationCall call;
    const std::string direct = WithoutHostRecord(Vurn::Entry::ReportText(call, facts, "", 2, "", false));
    const std::string read = WithoutHostRecord(
        Support::AssembleReport(kPassword, Vurn::Genes::SealedDna(facts, kSealSecond), "", 2, "", false));
    EXPECT_EQ(direct, read);
    // Two empty reports would be equal as well, so finding field 2 proves that a report was
    // written.
    EXPECT_NE(direct.find("|2=E"), std::string::npos);
  }
}

// Without a DNA password the digests are left out.
TEST(Report, NoPasswordNoDigests) {
  Vurn::Genes::StationFacts facts = SomeFacts();
  facts.dnaPassword.clear();
  Vurn::Genes::StationCall call;
  const std::string r = WithoutHostRecord(Vurn::Entry::ReportText(call, facts, "", 2, "", false));
  // The first and last digest fields stand for the whole run from 41 to 47, and field 35 below
  // shows that the ordinary fields remain.
  EXPECT_EQ(r.find("|41="), std::string::npos);
  EXPECT_EQ(r.find("|47="), std::string::npos);
  EXPECT_NE(r.find("|35=2.5.1"), std::string::npos);
}

}  // namespace
