// The opener library on texts sealed by the station's own sealer: statuses,
// the forms of the fields, texts that try to pass for fields, the settings
// a server reads and the JSON it prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "codec/sealed_text.h"
#include "settings/settings.h"
#include "server/built_in_settings.h"
#include "settings/built_in_seal.h"

namespace {

using Vurn::Server::BuiltInSettings;
using Vurn::Server::Fields;
using Vurn::Server::OpenStatus;
using Vurn::Server::ReportOpener;

// A report as an operation returns it: sealed, "/" written as ";".
std::string Sealed(const std::string& text) {
  // The swap must follow the sealing: it changes base64 digits only, while a ";" or "/" in the
  // plain text is already encoded. A host record inside the text keeps its own "/" for the same
  // reason.
  std::string s = Vurn::Settings::SealText(text, Vurn::Settings::ReportKey());
  std::replace(s.begin(), s.end(), '/', ';');
  return s;
}

// Checksums worked out by hand from the table: "123456789" -> 0x3E543DF2,
// "a" -> 0x9FB08ED5, the empty text -> 0xFFFFFFFF.
TEST(SignedChecksum, IsTheStationsChecksumPrintedSigned) {
  EXPECT_EQ(Vurn::Server::SignedChecksum("123456789"), 1045708274);
  // The value is above 0x7FFFFFFF, so as a signed number it is negative; the cast keeps the bits
  // and changes only the reading.
  EXPECT_EQ(Vurn::Server::SignedChecksum("a"), static_cast<std::int32_t>(0x9FB08ED5u));
  EXPECT_EQ(Vurn::Server::SignedChecksum(""), -1);
}

// The decimal form that host fields H and L carry. For an empty text it is "-1".
std::string Signed(const std::string& text) { return std::to_string(Vurn::Server::SignedChecksum(text)); }

// Thirteen fields, A to M, with H computed from G and L from K, so the record passes both checks
// whatever is given. The path goes in without escaping: a path such as "x;M=;" puts text into the
// record that looks like its last field.
std::string HostRecordText(const std::string& time, const std::string& path) {
  return "A=1A2B3C4D;B=FFFFFFFF;C=00000000;D=0123ABCD;E=9ABCDEF0;F=FFFFFFFF;G=" + time + ";H=" + Signed(time) +
         ";I=-1234567;J=;K=" + path + ";L=" + Signed(path) + ";M=;";
}

std::string HostRecord(const std::string& time = "03/04/2009 23:04:09",
                       const std::string& path = "C:\\Program Files\\Java\\jre6\\bin\\java.exe") {
  // Sealed under the host key, not the report key, and with "/" left as it is. The result is the
  // value of field 60.
  return Vurn::Settings::SealText(HostRecordText(time, path), Vurn::Settings::HostKey());
}

// The tail every report ends with, after field 50 (or field 3).
std::string Tail(const std::string& host) {
  return "2=E1.2.0.0|56=4|36=[java]|35=2.6.1.7601.1.0.1.256|41=001A2B3C4D00000000|42=011A2B3C4D5E6F7081|"
         "43=02FFFFFFFF00000000|44=030123456789ABCDEF|45=04ABCDEF01|46=0512345678|47=069ABCDEF0|60=" +
         host;
}

std::string Request(const std::string& first) {
  // An empty first text leaves pair 8 out altogether. Request("abc") gives "6=-5|7=0|8=abc|32=0|";
  // the closing "|" belongs to the value of field 50.
  return "6=-5|7=0|" + (first.empty() ? std::string() : "8=" + first + "|") + "32=0|";
}

std::string Report(const std::string* first, const std::string& host = HostRecord()) {
  // A null pointer leaves field 50 out, while a pointer to an empty text keeps the field without
  // its pair 8. As the request ends with its own "|", a report with field 50 has "||" before "2=",
  // which is the mark the hostile texts below imitate. The host record comes last and has no "|"
  // after it.
  return "3|1=0A1B2C3D|28=0|3=30|" + (first ? "50=" + Request(*first) + "|" : std::string()) + Tail(host);
}

const ReportOpener& Opener() {
  // Built on first use and shared by the tests that need no other settings or size limit.
  static const ReportOpener opener(BuiltInSettings());
  return opener;
}

// Field 50 carries free text without escaping, so these texts copy what follows it, up to a whole
// tail whose false host record is sealed with the right key and has matching checksums. Neither
// the key nor the checksums can tell the false tail from the real one; only its position can.
TEST(ReportOpener, FirstTextsThatLookLikeFieldsOpenWhole) {
  const std::string texts[] = {
      "x|32=0||2=E9.9.9.9|56=1|60=AAAA",
      "a|b=c;d",
      "|32=0|",
      "32=0||2=",
      "8=|32=0|",
      "|",
      "=",
      ";L=1;M=;",
      std::string("\x41\xE7\xE3\x6F\x20\xE9"),
      std::string("\x80\xFF\x01\n\r\t"),
      Tail(HostRecord("01/01/2001 00:00:00", "C:\\fake.exe")),
      "x|32=0||" + Tail(HostRecord("01/01/2001 00:00:00", "C:\\fake.exe")),
  };
  for (const std::string& first : texts) {
    SCOPED_TRACE(first);
    const auto r = Opener().Open(Sealed(Report(&first)));
    ASSERT_TRUE(r.ok()) << r.Message();
    EXPECT_EQ(*r.Field("50"), Request(first));
    EXPECT_EQ(r.request, (Fields{{"6", "-5"}, {"7", "0"}, {"8", first}, {"32", "0"}}));
    EXPECT_EQ(*r.Field("56"), "4");
    // The false tails carry "C:\\fake.exe", so the real path here shows that the last tail was
    // taken.
    EXPECT_EQ(*r.HostField("K"), "C:\\Program Files\\Java\\jre6\\bin\\java.exe");
    // Fields 1, 28, 3, 50, 2, 56, 36 and 35, the seven from 41 to 47, and 60 make 16. A false tail
    // taken for fields would change the count.
    EXPECT_EQ(r.fields.size(), 16u);
  }
  // Without a first text there is no pair 8; without any text no field 50.
  const std::string empty;
  auto r = Opener().Open(Sealed(Report(&empty)));
  ASSERT_TRUE(r.ok()) << r.Message();
  EXPECT_EQ(r.request, (Fields{{"6", "-5"}, {"7", "0"}, {"32", "0"}}));
  r = Opener().Open(Sealed(Report(nullptr)));
  ASSERT_TRUE(r.ok()) << r.Message();
  EXPECT_TRUE(r.request.empty());
  EXPECT_EQ(r.Field("50"), nullptr);
}

TEST(ReportOpener, HostPathsThatHoldFieldsOpenWhole) {
  // K is the free text of the host record. The first path holds a complete ";L=1;M=;", where a
  // reader going forward would end K at "C:\\Apps" and take 1 for its checksum.
  for (const std::string path : {"C:\\Apps;L=1;M=;\\Java\\bin\\java.exe", ";K=;L=0;", "x;M=;", "", "C:\\a;b.exe"}) {
    SCOPED_TRACE(path);
    const auto r = Opener().Open(Sealed(Report(nullptr, HostRecord("03/04/2009 23:04:09", path))));
    ASSERT_TRUE(r.ok()) << r.Message();
    EXPECT_EQ(*r.HostField("K"), path);
    EXPECT_EQ(*r.HostField("L"), Signed(path));
    EXPECT_EQ(r.hostRecord.size(), 13u);
  }
}

// One input for each outcome a caller must tell apart, together with how much of the result is
// filled in for it.
TEST(ReportOpener, EveryStatus) {
  const std::string good = Sealed(Report(nullptr));
  std::string flippedMarker = good;
  // Swapping between two letters changes the character whatever it was, and both are base64
  // digits, so the text still decodes.
  flippedMarker[0] = flippedMarker[0] == 'A' ? 'B' : 'A';
  std::string hostWithOtherKey = Vurn::Settings::SealText(HostRecordText("", "p"), "ab;d");
  // Every field is in its form and the key is right, but H and L are not the checksums of G and K.
  // Only the last check can refuse this record.
  const std::string badChecks = Vurn::Settings::SealText(
      "A=1A2B3C4D;B=FFFFFFFF;C=00000000;D=0123ABCD;E=9ABCDEF0;F=FFFFFFFF;"
      "G=03/04/2009 23:04:09;H=1;I=1;J=;K=p;L=2;M=;",
      Vurn::Settings::HostKey());
  struct Case {
    const char* what;
    std::string text;
    OpenStatus status;
  };
  const Case cases[] = {
      {"good", good, OpenStatus::kOpened},
      {"empty", "", OpenStatus::kNotAReport},
      {"not base64", "this is not a report", OpenStatus::kNotAReport},
      {"base64 of no report", "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=", OpenStatus::kNotAReport},
      {"marker changed", flippedMarker, OpenStatus::kNotAReport},
      {"a group added", good + "AAAA", OpenStatus::kNotAReport},
      {"a character added", good + "A", OpenStatus::kNotAReport},
      {"blank inside", good.substr(0, 8) + " " + good.substr(8), OpenStatus::kNotAReport},
      {"cut to 8 characters", good.substr(0, 8), OpenStatus::kTruncated},
      {"cut in half", good.substr(0, good.size() / 2), OpenStatus::kTruncated},
      {"pad cut off", good.substr(0, good.find('=') == std::string::npos ? good.size() - 1 : good.find('=')),
       OpenStatus::kTruncated},
      {"no host record", Sealed(Report(nullptr).substr(0, Report(nullptr).rfind("|60="))),
       OpenStatus::kHostRecordMissing},
      {"host record under another key", Sealed(Report(nullptr, hostWithOtherKey)),
       OpenStatus::kHostRecordDoesNotOpen},
      {"host record not sealed", Sealed(Report(nullptr, "QUJD")), OpenStatus::kHostRecordDoesNotOpen},
      {"checks fail", Sealed(Report(nullptr, badChecks)), OpenStatus::kCheckFailed},
      {"a plaintext that is no report", Sealed("hello"), OpenStatus::kFieldNotInForm},
  };
  for (const Case& c : cases) {
    const auto r = Opener().Open(c.text);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.Message();
    // This leans on the order of the enumerators: in this table the failures below
    // kHostRecordMissing leave no fields, while from there on the report itself was read and its
    // fields stay, even if the host record is of no use.
    EXPECT_EQ(r.fields.empty(), c.status != OpenStatus::kOpened && c.status < OpenStatus::kHostRecordMissing)
        << c.what;
    // The host record is filled in only once it has opened and parsed, so a failed check still
    // shows the record it failed on.
    EXPECT_EQ(r.hostRecord.empty(), c.status != OpenStatus::kOpened && c.status != OpenStatus::kCheckFailed)
        << c.what;
  }
  // With both checks wrong the message names both, so the first failure does not hide the second.
  const auto failed = Opener().Open(Sealed(Report(nullptr, badChecks)));
  EXPECT_FALSE(failed.timeChecksumOk);
  EXPECT_FALSE(failed.pathChecksumOk);
  EXPECT_EQ(failed.Message(), "H is not the checksum of G, and L is not the checksum of K");
}

// The cuts fall inside base64 groups as well as between them, and both count as truncation. The
// loop stops one short of the full size, because the whole text opens.
TEST(ReportOpener, EveryCutOfAReportIsTruncatedOrNotAReport) {
  const std::string good = Sealed(Report(nullptr));
  for (std::size_t n = 0; n < good.size(); ++n) {
    const OpenStatus s = Opener().Open(good.substr(0, n)).status;
    // Below two groups the marker cannot be read.
    EXPECT_EQ(s, n < 8 ? OpenStatus::kNotAReport : OpenStatus::kTruncated) << n;
  }
}

TEST(ReportOpener, InputOverTheLimitIsRefusedBeforeDecoding) {
  const std::string good = Sealed(Report(nullptr));
  // The limit is inclusive: a text of exactly that many characters opens, and a limit one smaller
  // refuses it.
  const ReportOpener exact(BuiltInSettings(), good.size());
  EXPECT_EQ(exact.Open(good).status, OpenStatus::kOpened);
  const ReportOpener smaller(BuiltInSettings(), good.size() - 1);
  EXPECT_EQ(smaller.Open(good).status, OpenStatus::kTooLarge);
  // A good start and far more than a report holds.
  EXPECT_EQ(Opener().Open(good + std::string(2 << 20, 'A')).status, OpenStatus::kTooLarge);
  EXPECT_EQ(Opener().sizeLimit(), 1u << 20);
}

// Each field of the station written out of its form, in place.
TEST(ReportOpener, FieldsOutOfTheirFormNameTheField) {
  const std::string good = Report(nullptr);
  struct Case {
    std::string from, to, field;
  };
  // Each row replaces the first occurrence of its from text. The field expected is where reading
  // stops: a missing field is named by its own number, a misplaced or repeated one by the number
  // found there. A doubled "|" leaves the next key starting with the second one, hence "|60".
  // Digests 41 to 47 begin with their index, 00 to 06, so 41 with 01 is refused although its
  // digits are good.
  const Case cases[] = {
      {"3|1=", "4|1=", "report_prefix"},
      {"1=0A1B2C3D|", "1=0a1b2c3d|", "1"},
      {"28=0|", "28=00|", "28"},
      {"3=30|", "3=31|", "3"},
      {"3=30|", "", "3"},
      {"2=E1.2.0.0|", "2=1.2.0.0|", "2"},
      {"2=E1.2.0.0|", "", "2"},
      {"56=4|", "56=2|", "56"},
      {"35=2.6.1.7601.1.0.1.256|", "35=2.6.1.7601.1.0.1|", "35"},
      {"35=2.6.1.7601.1.0.1.256|", "35=2.6.1.7601.1.0.01.256|", "35"},
      {"41=001A2B3C4D00000000|", "41=011A2B3C4D00000000|", "41"},
      {"45=04ABCDEF01|", "45=04ABCDEF0|", "45"},
      {"47=069ABCDEF0|", "47=069ABCDEF0|99=1|", "99"},
      {"56=4|36=[java]|", "36=[java]|56=4|", "56"},
      {"28=0|", "28=0|1=0A1B2C3D|", "1"},
      {"47=069ABCDEF0|", "47=069ABCDEF0||", "|60"},
  };
  for (const Case& c : cases) {
    std::string text = good;
    text.replace(text.find(c.from), c.from.size(), c.to);
    const auto r = Opener().Open(Sealed(text));
    EXPECT_EQ(r.status, OpenStatus::kFieldNotInForm) << c.to;
    EXPECT_EQ(r.field, c.field) << c.to;
    // An error in the report's own fields gives back none of them, not even those read before it.
    EXPECT_TRUE(r.fields.empty());
  }
  // Field 50 without its pairs in their forms.
  for (const char* request : {"50=6=-5|7=0|8=|32=0||", "50=6=05|7=0|32=0||", "50=6=-5|7=1|32=0||", "50=7=0|32=0||",
                              "50=6=-5|7=0|9=x|32=0||", "50=6=2147483648|7=0|32=0||"}) {
    std::string text = good;
    // Field 50 belongs right before field 2. Each request brings its key and its closing "|", so
    // nothing but the pairs is wrong: an empty 8 that should be left out, a leading zero, a 7
    // other than 0, a missing 6, an unknown 9, and 2147483648, one above the largest signed 32-bit
    // number.
    text.insert(text.find("2=E"), request);
    const auto r = Opener().Open(Sealed(text));
    EXPECT_EQ(r.status, OpenStatus::kFieldNotInForm) << request;
    EXPECT_EQ(r.field, "50") << request;
  }
  // The report's last field ends the text: no "|" after it.
  EXPECT_EQ(Opener().Open(Sealed(good + "|")).field, "60");
  // A field the station may leave out.
  std::string without56 = good;
  without56.erase(without56.find("56=4|"), 5);
  EXPECT_EQ(Opener().Open(Sealed(without56)).status, OpenStatus::kOpened);
}

TEST(HostRecordText, FieldsInTheirFormsReadKFromTheEnd) {
  Fields f;
  std::string bad;
  // The path holds ";L=5;M=;" and then a "y", so its false ending is followed by the real L and M.
  // Reading from the end gives K everything before those two.
  ASSERT_TRUE(Vurn::Server::ParseHostRecordText(HostRecordText("", "C:\\x;L=5;M=;y"), &f, &bad));
  EXPECT_EQ(f[6], (std::pair<std::string, std::string>{"G", ""}));
  EXPECT_EQ(f[7], (std::pair<std::string, std::string>{"H", "-1"}));
  EXPECT_EQ(f[10], (std::pair<std::string, std::string>{"K", "C:\\x;L=5;M=;y"}));
  EXPECT_EQ(f[12], (std::pair<std::string, std::string>{"M", ""}));

  const std::string good = HostRecordText("03/04/2009 23:04:09", "p");
  struct Case {
    std::string from, to, field;
  };
  // The expected letter is the field at fault or the one missing. Lower-case hex, a "+" sign and a
  // leading "-0" are refused, so a value has one spelling only. M must be empty, yet its ";" must
  // be there.
  const Case cases[] = {
      {"A=1A2B3C4D;", "A=1A2B3C4;", "A"},     {"B=FFFFFFFF;", "B=ffffffff;", "B"},
      {"A=1A2B3C4D;", "", "A"},               {"G=03/04/2009 23:04:09;", "G=2009-03-04 23:04:09;", "G"},
      {"H=", "H=+", "H"},                     {"I=-1234567;", "I=;", "I"},
      {"J=;", "", "J"},
      {"M=;", "M=x;", "M"},                   {"M=;", "M=", "M"},
      {";L=", ";L=-0", "L"},                  {";L=", ";L=x", "L"},
  };
  for (const Case& c : cases) {
    std::string text = good;
    text.replace(text.find(c.from), c.from.size(), c.to);
    EXPECT_FALSE(Vurn::Server::ParseHostRecordText(text, &f, &bad)) << text;
    EXPECT_EQ(bad, c.field) << text;
  }
  // Every cut of a good record.
  for (std::size_t n = 0; n < good.size(); ++n) {
    // Even the longest cut fails, as it lacks the ";" that ends M.
    EXPECT_FALSE(Vurn::Server::ParseHostRecordText(good.substr(0, n), &f, &bad)) << n;
  }
  // A host record out of its form gives the report fields and names the letter.
  const auto r = Opener().Open(Sealed(Report(nullptr, Vurn::Settings::SealText("A=;", Vurn::Settings::HostKey()))));
  EXPECT_EQ(r.status, OpenStatus::kFieldNotInForm);
  EXPECT_EQ(r.field, "host_record.A");
  EXPECT_EQ(r.Message(), "host record field A is not in its form");
  // Here the report's fields stay, unlike after an error in the report itself, because they were
  // complete before the host record was read.
  EXPECT_FALSE(r.fields.empty());
}

// The value is the checksum of the count in decimal, XORed with the count after it: for 41 that is
// the checksum of "41" XOR 42.
TEST(SequenceValue, IsTheChecksumOfTheCounterTextAndTheNextCount) {
  // "0" checksums to 0x79D3D2D4 by the table (worked out apart from this
  // code), so the first report's I is that XOR 1.
  EXPECT_EQ(Vurn::Server::SequenceValue(0), static_cast<std::int32_t>(0x79D3D2D4u ^ 1u));
  EXPECT_EQ(Vurn::Server::SequenceValue(41), Vurn::Server::SignedChecksum("41") ^ 42);
  // The station's counter stops at its 32-bit limit.
  EXPECT_EQ(Vurn::Server::SequenceValue(4294967295u), Vurn::Server::SignedChecksum("4294967295") ^ -1);
}

TEST(ReportJson, TextsInTheStationsCodePageOrAsBytes) {
  // Two accented letters, 0x80, the undefined 0x81, a quote, a backslash and a control byte, so
  // one text passes through both the code-page table and the JSON escapes.
  const std::string first("\x41\xE7\xE3\x6F\x20\xE9\x80\x81\"\\\x01", 11);
  const auto r = Opener().Open(Sealed(Report(&first)));
  ASSERT_TRUE(r.ok()) << r.Message();
  const std::string json = Vurn::Server::ReportToJson(r);
  // U+00E7 U+00E3 U+00E9 U+20AC, and 0x81, which Windows-1252 leaves undefined.
  EXPECT_NE(json.find("\"8\":\"A\xC3\xA7\xC3\xA3o \xC3\xA9\xE2\x82\xAC\xEF\xBF\xBD\\\"\\\\\\u0001\""),
            std::string::npos)
      << json;
  EXPECT_EQ(json.find('\n'), std::string::npos);
  EXPECT_EQ(json.substr(0, 20), "{\"status\":\"opened\",\"");
  EXPECT_NE(json.find("\"checks\":{\"H_is_checksum_of_G\":true,\"L_is_checksum_of_K\":true}}"), std::string::npos);

  // With the second option set, values are written as the hex of their bytes and no code page
  // touches them, so 0x81 survives. The text "30" of field 3 becomes 3330, while the keys stay
  // readable.
  const std::string bytes = Vurn::Server::ReportToJson(r, {1252, true});
  EXPECT_NE(bytes.find("\"8\":\"41e7e36f20e98081225c01\""), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\"3\":\"3330\""), std::string::npos);

  // Cyrillic and Greek stations: 0xC0 is U+0410 and U+0390.
  EXPECT_EQ(Vurn::Server::DecodeCodePage("\xC0", 1251), "\xD0\x90");
  EXPECT_EQ(Vurn::Server::DecodeCodePage("\xC0", 1253), "\xCE\x90");
  EXPECT_EQ(Vurn::Server::DecodeCodePage("\xA1", 874), "\xE0\xB8\x81");
  // 65001 is UTF-8, where a character can take several bytes; the pages decoded above map one byte
  // to one character.
  EXPECT_FALSE(Vurn::Server::IsSupportedCodePage(65001));

  // A batch writes the same objects without making results first.
  for (const std::string& text :
       {Sealed(Report(&first)), Sealed(Report(&first)).substr(0, 12), std::string("x"),
        Sealed(Report(nullptr, Vurn::Settings::SealText("A=;", Vurn::Settings::HostKey())))}) {
    // The "[" must still be there afterwards: AppendJson adds to the string and does not replace
    // it.
    std::string appended = "[";
    const OpenStatus status = Opener().AppendJson(text, {1251, false}, &appended);
    const auto opened = Opener().Open(text);
    EXPECT_EQ(status, opened.status);
    EXPECT_EQ(appended, "[" + Vurn::Server::ReportToJson(opened, {1251, false}));
  }

  // Twelve characters are three groups, enough to read the marker but not to reach the end. The
  // JSON of a failure keeps the same keys, with empty objects and nulls in place of the values.
  const auto cut = Opener().Open(Sealed(Report(&first)).substr(0, 12));
  EXPECT_EQ(Vurn::Server::ReportToJson(cut),
            "{\"status\":\"truncated\",\"error\":\"the report is cut short: its sealed text has no terminating "
            "NUL\",\"fields\":{},\"request\":{},\"host_record\":null,\"checks\":null}");
}

std::string DevelopmentSettingsText() {
  // The path comes from the build, so the test runs from any directory. A file that cannot be
  // opened gives an empty text, which the parser refuses for its missing settings.
  std::ifstream in(std::string(VURN_SOURCE_DIR) + "/config/development.keys");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ServerSettings, TheDevelopmentFileGivesTheBuiltInValues) {
  std::string error;
  auto parsed = Vurn::Server::ParseServerSettings(DevelopmentSettingsText(), &error);
  ASSERT_TRUE(parsed.has_value()) << error;
  // The development file and the built-in settings hold the same values in two places; a change to
  // one has to be made in the other.
  const auto built = BuiltInSettings();
  // Compared without printing: these are keys.
  EXPECT_TRUE(parsed->sealMarker == built.sealMarker);
  EXPECT_TRUE(parsed->sealIv == built.sealIv);
  EXPECT_TRUE(parsed->reportKey == built.reportKey);
  EXPECT_TRUE(parsed->hostKey == built.hostKey);
}

TEST(ServerSettings, FourSettingsSufficeAndTheOthersAreCheckedWhenPresent) {
  // The values hold the format's own characters. A line is split at its first "=", so the host key
  // can contain another one, and a "#" starts a comment only outside a value. The report key may
  // likewise hold ";", "|" and "=".
  const std::string server =
      "# a server's file\n\nseal_marker = 0102A0ff\nseal_iv = 0011223344556677\nreport_key = a;b|c=d\nhost_key = ;=|#\n";
  auto ok = Vurn::Server::ParseServerSettings(server, nullptr);
  ASSERT_TRUE(ok.has_value());
  // Hex digits in written order, two to a byte.
  EXPECT_EQ(ok->sealMarker, std::string("\x01\x02\xA0\xFF", 4));
  // The explicit length is needed because the first byte is NUL, where a plain literal would end
  // at once.
  EXPECT_EQ(ok->sealIv, std::string("\x00\x11\x22\x33\x44\x55\x66\x77", 8));
  EXPECT_EQ(ok->reportKey, "a;b|c=d");
  EXPECT_EQ(ok->hostKey, ";=|#");
  const std::string station =
      "envelope_key_suffix = abcdefg\ndna_password = abcdefghijk\nregistry_cache_key = ab;defghijk=m\n"
      "memory_cache_key = 4294967295\nstation_mixing_constant = 0x89ABCDEF\n";
  EXPECT_TRUE(Vurn::Server::ParseServerSettings(server + station, nullptr).has_value());

  struct Case {
    std::string from, to, mentions;
  };
  // Each row spoils one line of a text that otherwise parses. The limits differ by setting:
  // dna_password refuses the "|" and ";" that report_key allows, a host key of three characters is
  // too short, 4294967296 is one above the largest 32-bit number, and the mixing constant needs
  // its 0x.
  const Case cases[] = {
      {"seal_marker = 0102A0ff", "seal_marker = 0102A0F", "seal_marker"},
      {"seal_marker = 0102A0ff\n", "", "seal_marker"},
      {"seal_iv = 0011223344556677", "seal_iv = 00112233445566GG", "seal_iv"},
      {"host_key = ;=|#", "host_key = abc", "host_key"},
      {"host_key = ;=|#\n", "", "host_key"},
      {"report_key = a;b|c=d", "report_key = abc\tefg", "report_key"},
      {"report_key = a;b|c=d\n", "", "report_key"},
      {"dna_password = abcdefghijk", "dna_password = abcdef|hijk", "dna_password"},
      {"dna_password = abcdefghijk", "dna_password = abcdef;hijk", "dna_password"},
      {"envelope_key_suffix = abcdefg", "envelope_key_suffix = abc=efg", "envelope_key_suffix"},
      {"memory_cache_key = 4294967295", "memory_cache_key = 4294967296", "memory_cache_key"},
      {"station_mixing_constant = 0x89ABCDEF", "station_mixing_constant = 89ABCDEF", "station_mixing_constant"},
      {"host_key = ;=|#", "host_key = ;=|#\nextra = abcd", "extra"},
      {"host_key = ;=|#", "host_key abcd", "no '='"},
  };
  for (const Case& c : cases) {
    std::string text = server + station;
    text.replace(text.find(c.from), c.from.size(), c.to);
    std::string error;
    EXPECT_FALSE(Vurn::Server::ParseServerSettings(text, &error).has_value()) << c.to;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    // Many of the values contain "abcd", so an error message that copied one of them would be
    // caught here. Messages may name a setting but not show what it holds.
    EXPECT_EQ(error.find("abcd"), std::string::npos) << "an error shows a value: " << c.to;
  }
}

// The base64 digits in order, written out here rather than taken from the
// codec: the report writes the 64th as ';', the host record as '/'.
const std::string kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A report whose sealed text ends with pads '=' and holds a ';' (a first
// text of some length gives each).
std::string SealedEndingIn(std::size_t pads) {
  // A longer first text shifts the number of "=" at the end and changes the digits, so some length
  // under 64 is expected to give both wanted properties. If none does, the empty result fails the
  // caller's assertion.
  for (std::size_t n = 0; n < 64; ++n) {
    const std::string first(n, 'x');
    const std::string s = Sealed(Report(&first));
    const std::size_t got = s.size() - (s.find_last_not_of('=') + 1);
    if (got == pads && s.find(';') != std::string::npos) return s;
  }
  return std::string();
}

// A report has one accepted spelling. The variants here are other base64 spellings, several of
// which a lenient decoder would turn into the same bytes.
TEST(ReportOpener, OnlyTheTextTheStationWritesOpens) {
  for (std::size_t pads : {0u, 1u, 2u}) {
    const std::string good = SealedEndingIn(pads);
    ASSERT_FALSE(good.empty()) << pads;
    ASSERT_TRUE(Opener().Open(good).ok()) << pads;
    const std::size_t n = good.size();
    std::vector<std::pair<std::string, std::string>> variants;  // what, text
    // '/' where the report writes ';': the same bytes, another text.
    std::string slash = good;
    std::replace(slash.begin(), slash.end(), ';', '/');
    variants.emplace_back("slash", slash);
    // The last group with three or four '=', or a '=' before a digit.
    for (const char* last : {"A===", "====", "=A==", "AA=A", "A=AA"}) {
      variants.emplace_back(std::string("last group ") + last, good.substr(0, n - 4) + last);
    }
    variants.emplace_back("a pad more", good + "=");
    if (pads > 0) {
      // The bits after the last byte set: the digit before the pads encodes
      // 4 (two pads) or 2 (one pad) bits that the station leaves zero.
      const std::size_t at = n - pads - 1;
      // The digit's place in kDigits is its 6-bit value. The report's ";" has to be turned back
      // into "/" before the lookup, and the changed digit is turned the other way.
      const std::size_t value = kDigits.find(good[at] == ';' ? '/' : good[at]);
      // These are the lowest and highest unused bits. Two pads mean 12 bits for one byte, leaving
      // 4 over, hence 1 and 8; one pad means 18 bits for two bytes, leaving 2 over, hence 1 and 2.
      for (std::size_t bit : pads == 2 ? std::vector<std::size_t>{1, 8} : std::vector<std::size_t>{1, 2}) {
        std::string text = good;
        text[at] = kDigits[value ^ bit] == '/' ? ';' : kDigits[value ^ bit];
        variants.emplace_back("padding bit " + std::to_string(bit), text);
      }
      // Without its pads the text is cut.
      EXPECT_EQ(Opener().Open(good.substr(0, n - pads)).status, OpenStatus::kTruncated) << pads;
    }
    for (const auto& v : variants) {
      EXPECT_EQ(Opener().Open(v.second).status, OpenStatus::kNotAReport) << pads << ": " << v.first;
    }
  }
  // The host record keeps '/': there ';' is no digit, nor bits after its end.
  std::string record;
  // The record must hold a "/" to replace and end in "=" so that its last digit has unused bits.
  // On the first pass it is still empty: the search for "/" fails first, and back() is not called
  // on an empty string.
  for (std::size_t n = 0; n < 64 && (record.find('/') == std::string::npos || record.back() != '='); ++n) {
    record = Vurn::Settings::SealText(HostRecordText("", std::string(n, 'p')), Vurn::Settings::HostKey());
  }
  // The untouched record opens, so the refusals below come from the changed spelling alone.
  ASSERT_TRUE(Opener().Open(Sealed(Report(nullptr, record))).ok());
  std::string semicolon = record;
  std::replace(semicolon.begin(), semicolon.end(), '/', ';');
  std::string bits = record;
  const std::size_t at = bits.find_last_not_of('=');
  // Flips the lowest bit of the last digit. With a pad behind it that bit lies past the last byte,
  // so the decoded bytes would be the same.
  bits[at] = kDigits[kDigits.find(bits[at]) ^ 1];
  for (const std::string& bad : {semicolon, bits, record.substr(0, record.size() - 4) + "A==="}) {
    EXPECT_EQ(Opener().Open(Sealed(Report(nullptr, bad))).status, OpenStatus::kHostRecordDoesNotOpen) << bad;
  }
}

TEST(ReportOpener, EveryReportHasItsIdentityAndNoEmptyField) {
  const std::string good = Report(nullptr);
  const std::string first = "abc";
  struct Case {
    std::string from, to, field;  // field empty: it opens
  };
  // A required field that is missing is named by its own number; with all seven digests gone, the
  // first of them, 41, is named. An optional field may be absent but not present and empty. "2=E"
  // and "42=01" are not empty: the letter and the index remain, and that is enough.
  const Case cases[] = {
      {"1=0A1B2C3D|", "", "1"},
      {"28=0|", "", "28"},
      {"41=001A2B3C4D00000000|", "", "41"},
      {"42=011A2B3C4D5E6F7081|", "", "42"},
      {"44=030123456789ABCDEF|", "", "44"},
      {"47=069ABCDEF0|", "", "47"},
      {"41=001A2B3C4D00000000|42=011A2B3C4D5E6F7081|43=02FFFFFFFF00000000|44=030123456789ABCDEF|"
       "45=04ABCDEF01|46=0512345678|47=069ABCDEF0|",
       "", "41"},
      // A field with an empty value is left out by the station.
      {"36=[java]|", "36=|", "36"},
      {"56=4|", "56=|", "56"},
      {"28=0|", "28=|", "28"},
      // What a station may leave out.
      {"56=4|", "", ""},
      {"36=[java]|", "", ""},
      {"35=2.6.1.7601.1.0.1.256|", "", ""},
      {"56=4|36=[java]|35=2.6.1.7601.1.0.1.256|", "", ""},
      // A version it could not read, and digests whose values it lacked.
      {"2=E1.2.0.0|", "2=E|", ""},
      {"42=011A2B3C4D5E6F7081|", "42=01|", ""},
      // "-0" is no number the station writes.
      {"35=2.6.1.7601.1.0.1.256|", "35=2.6.1.7601.1.0.1.-0|", "35"},
  };
  for (const Case& c : cases) {
    std::string text = good;
    text.replace(text.find(c.from), c.from.size(), c.to);
    const auto r = Opener().Open(Sealed(text));
    if (c.field.empty()) {
      EXPECT_EQ(r.status, OpenStatus::kOpened) << text << ": " << r.Message();
    } else {
      EXPECT_EQ(r.status, OpenStatus::kFieldNotInForm) << text;
      EXPECT_EQ(r.field, c.field) << text;
    }
  }
  // The least a report can be without its identity does not open.
  EXPECT_EQ(Opener().Open(Sealed("3|3=30|2=E1.2.0.0|60=" + HostRecord())).field, "1");
  std::string request = Report(&first);
  request.replace(request.find("6=-5|"), 5, "6=-0|");
  // A fault inside the request is reported as field 50, not as the pair 6 that holds it.
  EXPECT_EQ(Opener().Open(Sealed(request)).field, "50");
}

TEST(ReportOpener, DiagnosticsQuoteTheReportsBytesAndKeepHostFieldsApart) {
  const std::string good = Report(nullptr);
  struct Case {
    std::string key, field, message;
  };
  // The field keeps the raw bytes, while the message writes unprintable ones as \xNN. The
  // backslash is escaped too, or a key spelled a\x41 could not be told from an escaped byte. The
  // last key comes back as its first eight characters, so it cannot be mistaken for the opener's
  // own "host_record." names.
  const Case cases[] = {
      // A terminal's escape sequence, a forged log line, C1 and high bytes.
      {"\x1b[2J", "\x1b[2J", "field \\x1b[2J is not in its form"},
      {"a\r\nb", "a\r\nb", "field a\\x0d\\x0ab is not in its form"},
      {"\x9b\xff", "\x9b\xff", "field \\x9b\\xff is not in its form"},
      {"a\\x41", "a\\x41", "field a\\x5cx41 is not in its form"},
      // Report keys that look like the opener's own names stay report keys.
      {"K", "K", "field K is not in its form"},
      {"prefix", "prefix", "field prefix is not in its form"},
      {"host_record.K", "host_rec", "field host_rec is not in its form"},
  };
  for (const Case& c : cases) {
    std::string text = good;
    text.insert(text.find("60="), c.key + "=1|");
    const auto r = Opener().Open(Sealed(text));
    EXPECT_EQ(r.status, OpenStatus::kFieldNotInForm);
    EXPECT_EQ(r.field, c.field);
    EXPECT_EQ(r.Message(), c.message);
    // In the JSON, and with --bytes as hex of its bytes.
    std::string hex;
    // The unsigned type matters: a high byte such as 0x9b in a signed char would shift to a
    // negative index. The comma keeps both digits in the loop's single statement.
    for (unsigned char b : c.field) hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
    const std::string json = Vurn::Server::ReportToJson(r, {1252, true});
    EXPECT_NE(json.find("\"field\":\"" + hex + "\""), std::string::npos) << json;
  }
  const auto host = Opener().Open(Sealed(Report(nullptr, Vurn::Settings::SealText("A=;", Vurn::Settings::HostKey()))));
  EXPECT_EQ(host.field, "host_record.A");
  // "the report does not start with its prefix 3|" as hex of its bytes.
  const auto prefix = Opener().Open(Sealed("4|"));
  EXPECT_EQ(prefix.field, "report_prefix");
  // In this mode the error and the field name are written as hex too, even where they are the
  // opener's own words.
  const std::string json = Vurn::Server::ReportToJson(prefix, {1252, true});
  EXPECT_NE(json.find("\"error\":\"74686520"), std::string::npos) << json;
  EXPECT_NE(json.find("\"field\":\"7265706f72745f707265666978\""), std::string::npos) << json;
}

TEST(ReportOpener, TakesKeysOfOneTo56Bytes) {
  Vurn::Server::ServerSettings s = BuiltInSettings();
  // Just outside the range at both ends, and well beyond it. The settings are restored between the
  // two keys, so each throw comes from the one key that was changed.
  for (std::size_t length : {0u, 57u, 72u}) {
    s.reportKey.assign(length, 'k');
    EXPECT_THROW(ReportOpener{s}, std::invalid_argument) << length;
    s = BuiltInSettings();
    s.hostKey.assign(length, 'k');
    EXPECT_THROW(ReportOpener{s}, std::invalid_argument) << length;
    s = BuiltInSettings();
  }
  for (std::size_t length : {1u, 56u}) {
    s.reportKey.assign(length, 'k');
    s.hostKey.assign(length, 'h');
    EXPECT_NO_THROW(ReportOpener{s}) << length;
  }
  // A 56-byte key opens what it sealed.
  s.reportKey.assign(56, 'k');
  // The host key goes back to the built-in one because HostRecord seals with that. The report is
  // sealed by hand here, as Sealed knows only the built-in report key.
  s.hostKey = BuiltInSettings().hostKey;
  std::string report = Vurn::Settings::SealText(Report(nullptr), s.reportKey);
  std::replace(report.begin(), report.end(), '/', ';');
  EXPECT_TRUE(ReportOpener(s).Open(report).ok());
}

TEST(ServerSettings, TheFormatPagesExampleIsAFileThatParses) {
  std::ifstream in(std::string(VURN_SOURCE_DIR) + "/docs/report-format.md");
  std::stringstream page;
  page << in.rdbuf();
  const std::string text = page.str();
  const std::size_t section = text.find("## Settings a server needs");
  ASSERT_NE(section, std::string::npos);
  // Takes the first fenced block after the heading, so the example has to stay first in its
  // section and its fence must carry no language name. The 4 skips the three backticks and the
  // line break.
  const std::size_t open = text.find("```\n", section), close = text.find("```", open + 4);
  ASSERT_NE(close, std::string::npos);
  std::string error;
  EXPECT_TRUE(Vurn::Server::ParseServerSettings(text.substr(open + 4, close - open - 4), &error)) << error;
  // A setting's name from outside is quoted.
  EXPECT_FALSE(Vurn::Server::ParseServerSettings("\x1b]0;x\a = 1\n", &error));
  EXPECT_EQ(error, "unknown setting '\\x1b]0;x\\x07'");
}

TEST(ReportOpener, SettingsOfAnotherInstallationDoNotOpenIt) {
  const std::string good = Sealed(Report(nullptr));
  Vurn::Server::ServerSettings other = BuiltInSettings();
  // As with the marker earlier, the swap changes the character whatever it was. A wrong report key
  // already fails at the marker, while a wrong host key leaves the report readable and stops only
  // at field 60.
  other.reportKey[0] = static_cast<char>(other.reportKey[0] == 'A' ? 'B' : 'A');
  EXPECT_EQ(Vurn::Server::OpenReport(good, other).status, OpenStatus::kNotAReport);
  other = BuiltInSettings();
  other.hostKey[0] = static_cast<char>(other.hostKey[0] == 'A' ? 'B' : 'A');
  EXPECT_EQ(Vurn::Server::OpenReport(good, other).status, OpenStatus::kHostRecordDoesNotOpen);
  other = BuiltInSettings();
  other.sealIv[7] ^= 1;  // the last IV byte changes every block after the first
  // Only the failure is fixed here, not which status it gives.
  EXPECT_NE(Vurn::Server::OpenReport(good, other).status, OpenStatus::kOpened);
  // Settings without values have empty keys, and the constructor refuses those before a report is
  // seen.
  EXPECT_THROW(ReportOpener(Vurn::Server::ServerSettings{}), std::invalid_argument);
}

}  // namespace
