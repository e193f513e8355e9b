// The identifiers of a report and which of them carry identity.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "machines.h"
#include "server/built_in_settings.h"
#include "vurn_recognition.h"

namespace RecognitionTest {
namespace {

using Vurn::Recognition::Identifier;
using Vurn::Recognition::IdentityOf;

// A flag here says whether a value can tell machines apart, not whether it was present: a
// placeholder serial still has an entry in values but no identity. Both arrays are indexed by the
// enum's number, so the order of Identifier has to match how IdentityOf fills them.
bool HasIdentity(const Vurn::Recognition::ReportIdentity& r, Identifier id) { return r.identity[static_cast<std::size_t>(id)]; }

// Each row puts three values into one machine and expects one answer for all three. Everything
// else stays at Machine's defaults, so the station key and CPUID checks show that a placeholder
// takes identity away from its own identifier and not from the whole report.
TEST(IdentityTest, PlaceholderSerialsUuidsAndBoardsCarryNoIdentity) {
  struct Case {
    const char* disk;
    const char* uuid;
    const char* board;
    bool identity;
  };
  // The last row pins exact comparison: the serial differs from its placeholder only in case, the
  // UUID only in its last digit (A for 9), the board only by a trailing space, and all three keep
  // their identity. Folding case or trimming before the lookup would break this row.
  const Case cases[] = {
      {"To Be Filled By O.E.M.", "03000200-0400-0500-0006-000700080009", "Default string", false},
      {"System Serial Number", "00000000-0000-0000-0000-000000000000", "Base Board Product Name", false},
      {"0123456789", "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", "To be filled by O.E.M.", false},
      {"", "", "", false},  // nothing read: the empty text's checksum FFFFFFFF
      {"WD-WCAV12345678", "4C4C4544-0042-3510-8052-B4C04F565931", "0X8DXD", true},
      {"to be filled by o.e.m.", "03000200-0400-0500-0006-00070008000A", "Default string ", true},  // near is not equal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disk);
    Machine m;
    m.diskSerial = c.disk;
    m.uuid = c.uuid;
    m.board = c.board;
    const auto r = IdentityOf(ReportOf(m, 0));
    EXPECT_EQ(HasIdentity(r, Identifier::kDiskSerial), c.identity);
    EXPECT_EQ(HasIdentity(r, Identifier::kUuid), c.identity);
    EXPECT_EQ(HasIdentity(r, Identifier::kBoard), c.identity);
    // The station key and the other hardware keep theirs.
    EXPECT_TRUE(HasIdentity(r, Identifier::kStationKey));
    EXPECT_TRUE(HasIdentity(r, Identifier::kCpuid));
  }
}

// Digest 42 is made from the disk serial and the adapters together. It loses identity only when
// neither part has any, so a placeholder serial beside no adapter counts the same as no serial at
// all.
TEST(IdentityTest, ATwoPartDigestHasIdentityWhileOnePartHas) {
  struct Case {
    const char* disk;
    const char* macs;
    bool identity42;
  };
  const Case cases[] = {
      {"", "", false},                  // no disk serial, no burned-in adapter
      {"Default string", "", false},    // a placeholder serial and no adapter
      {"", "00:1A:2B:3C:4D:5E", true},  // the adapters alone still tell
      {"WD-1", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.disk) + "/" + c.macs);
    Machine m;
    m.diskSerial = c.disk;
    m.macs = c.macs;
    const auto r = IdentityOf(ReportOf(m, 0));
    EXPECT_EQ(HasIdentity(r, Identifier::kDigest42), c.identity42);
  }
  // One machine loses its parts step by step: the adapters first, then the CPUID and folder time
  // as well. Digest 43 is therefore checked with all three empty, while the disk serial keeps its
  // default throughout.
  Machine none;
  none.macs = "";
  const auto r = IdentityOf(ReportOf(none, 0));
  EXPECT_FALSE(HasIdentity(r, Identifier::kNetworkKey));  // field 28 is "0": no adapters
  EXPECT_EQ(r.values[static_cast<std::size_t>(Identifier::kNetworkKey)], "0");
  none.cpuid = "";
  none.folderTime = "";
  const auto empty = IdentityOf(ReportOf(none, 0));
  EXPECT_FALSE(HasIdentity(empty, Identifier::kCpuid));
  EXPECT_FALSE(HasIdentity(empty, Identifier::kFolderTime));
  EXPECT_FALSE(HasIdentity(empty, Identifier::kDigest43));
}

TEST(IdentityTest, TheCounterAndContentOfAReport) {
  // I of n = 41 is 2103780965 (the format page's table).
  Machine m;
  auto r = IdentityOf(ReportOf(m, 41));
  ASSERT_TRUE(r.hasCounter);
  EXPECT_EQ(r.counter, 2103780965);
  // The content follows the time and any identifier; the machine digest
  // follows the identifiers only.
  const auto later = IdentityOf(ReportOf(m, 41, "03/04/2009 23:04:10"));
  // Machine and n are the same in both reports and only the time differs, so a changed content
  // beside an equal machine digest separates the two.
  EXPECT_NE(later.content, r.content);
  EXPECT_EQ(later.machine, r.machine);
  // Back to the default time and the same n, so the adapters are the only difference from r and
  // must alone move the machine digest.
  m.macs = "other";
  const auto changed = IdentityOf(ReportOf(m, 41));
  EXPECT_NE(changed.machine, r.machine);
  // No host record: no counter.
  Vurn::Server::OpenedReport bare = ReportOf(Machine(), 0);
  // The record is emptied after the report is built, which leaves its other fields in place.
  // Absence is told by hasCounter, so a caller has to check that flag before using counter.
  bare.hostRecord.clear();
  EXPECT_FALSE(IdentityOf(bare).hasCounter);
}

// Here the reports come from recorded text through the real opener instead of ReportOf, so the
// mapping from fields to identifiers is checked without relying on the test's own report builder.
TEST(IdentityTest, RealReportsOfTheLibraryOpenToTheirIdentifiers) {
  std::ifstream in(std::string(VURN_SOURCE_DIR) + "/tests/golden/reports.txt");
  ASSERT_TRUE(in);
  const Vurn::Server::ReportOpener opener(Vurn::Server::BuiltInSettings());
  std::string line;
  int opened = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name, kind, text;
    fields >> name >> kind >> text;
    // rfind with position 0 is a starts-with test. A blank or short line leaves kind empty and is
    // skipped here, before anything tries to open it.
    if (kind != "text" || name.rfind("desktop.IdentificaEstacao", 0) != 0) continue;
    const auto report = opener.Open(text);
    ASSERT_TRUE(report.ok()) << name;
    const auto r = IdentityOf(report);
    ++opened;
    EXPECT_EQ(r.values[0], *report.Field("1"));
    EXPECT_EQ(r.values[static_cast<std::size_t>(Identifier::kFolderTime)], *report.HostField("F"));
    EXPECT_EQ(r.values[static_cast<std::size_t>(Identifier::kHostPath)], *report.HostField("K"));
    // The golden case's counter is 41.
    ASSERT_TRUE(r.hasCounter);
    EXPECT_EQ(r.counter, 2103780965);
  }
  // Without this count the test would pass with nothing checked if the golden case were renamed or
  // the file were empty.
  EXPECT_EQ(opened, 1);
}

TEST(PlaceholdersTest, TheBuiltInListIsTheDataFileAndEachHasASource) {
  std::ifstream in(std::string(VURN_SOURCE_DIR) + "/data/placeholders.txt");
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  const auto parsed = Vurn::Recognition::ParsePlaceholders(text.str(), &error);
  ASSERT_TRUE(parsed) << error;
  const auto& built = Vurn::Recognition::BuiltInPlaceholders();
  // The sizes are asserted before the loop because it indexes both lists by i. The comparison is
  // by position, so the built-in list must keep the data file's order as well as its entries.
  ASSERT_EQ(built.size(), parsed->size());
  ASSERT_GE(built.size(), 10u);
  for (std::size_t i = 0; i < built.size(); ++i) {
    EXPECT_EQ(built[i].text, (*parsed)[i].text);
    EXPECT_FALSE(built[i].source.empty()) << built[i].text;
  }
  // In turn: no tab at all, an empty text before the tab, an empty source after it. The error has
  // to name the line at fault, which is the first in each.
  for (const char* bad : {"no tab here\n", "\tno text\n", "text without source\t\n"}) {
    EXPECT_FALSE(Vurn::Recognition::ParsePlaceholders(bad, &error)) << bad;
    EXPECT_NE(error.find("line 1"), std::string::npos);
  }
}

TEST(ParametersTest, ReadBackAsWrittenAndRefuseWhatIsNoNumber) {
  Vurn::Recognition::Parameters p;
  // 7.25 is exact in binary, so the trip through text can be compared with plain equality.
  p.matchScore = 7.25;
  p.counterWindow = 17;
  std::string error;
  const auto again = Vurn::Recognition::ParseParameters(Vurn::Recognition::ParametersText(p), &error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(again->matchScore, 7.25);
  EXPECT_EQ(again->counterWindow, 17u);
  EXPECT_EQ(again->weightUuid, p.weightUuid);
  // A partial text is allowed: comment lines and spaces around a setting are skipped, and a
  // setting not named keeps its default.
  const auto some = Vurn::Recognition::ParseParameters("# comment\n matchMargin = 3 \n", &error);
  ASSERT_TRUE(some) << error;
  EXPECT_EQ(some->matchMargin, 3.0);
  EXPECT_EQ(some->matchScore, Vurn::Recognition::Parameters().matchScore);
  // Besides text that is no number and unknown names, this covers ranges: scores may not be
  // negative, counterWindow must be a whole number, and maxCandidates may not be 0. The nan row
  // needs care, because NaN compares false with everything and so slips past a bare "less than
  // zero" test.
  for (const char* bad : {"matchScore = x\n", "matchScore = -1\n", "nosuch = 1\n", "counterWindow = 1.5\n",
                          "counterWindow = -3\n", "matchScore\n", "maxCandidates = 0\n", "matchScore = nan\n"}) {
    EXPECT_FALSE(Vurn::Recognition::ParseParameters(bad, &error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace RecognitionTest
