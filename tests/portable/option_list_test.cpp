/*
 * Exercises a list of records, each a set of key=value pairs, from parsing through lookup,
 * matching and combining to editing and saving. Most tests build a list from text, run one
 * operation and compare a dump in one fixed form, so the separators used for parsing do not affect
 * the expectation. Several operations copy records by writing them out and parsing them again, so
 * values that contain the default separators change on the way; separate tests pin that. The
 * storage tests use an in-memory store whose failures can be switched on one by one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "support/option_list.h"
#include "support/option_store.h"

namespace {

using Support::COptionList;
using Support::IOptionStore;

// The form used in the expectations: ";" after every pair, the last one included, and a line feed
// after every record.
std::string Dump(const COptionList& list) { return list.Text(";", "\n"); }

// Subtract and Equals take shared pointers, hence this helper. A null text gives a list without
// records.
std::shared_ptr<COptionList> Shared(const char* text, const char* pairs = "|",
                                    const char* records = "\n") {
  return std::make_shared<COptionList>(text, pairs, records);
}

// ---------------------------------------------------------------- parsing

struct ParseCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::string text;
  const char* pairSeparator;
  const char* recordSeparator;
  std::string expected;  // Text(";", "\n") afterwards
  int count;
};

class OptionListParse : public ::testing::TestWithParam<ParseCase> {};

// Parsing into an empty list and constructing from the same text must give the same records.
// Starting from an empty list, the result of Parse is true exactly when records were found.
TEST_P(OptionListParse, GivesRecords) {
  const ParseCase& c = GetParam();
  COptionList list(nullptr, "", "");
  EXPECT_EQ(list.Parse(c.text.c_str(), c.pairSeparator, c.recordSeparator), c.count > 0);
  EXPECT_EQ(list.Count(), c.count);
  EXPECT_EQ(Dump(list), c.expected);

  COptionList constructed(c.text.c_str(), c.pairSeparator, c.recordSeparator);
  EXPECT_EQ(Dump(constructed), c.expected);
}

// A pair splits at its first "=", so "VURN02=x=y" has the value "x=y". Keys are unique within a
// record and the last value wins. They are kept in byte order, which puts "B" (0x42) before "a"
// (0x61). A separator matches only as a whole: with "<>", the text "c=3<d=4" is a single pair. An
// empty separator does not split at all.
INSTANTIATE_TEST_SUITE_P(
    Table, OptionListParse,
    ::testing::Values(
        ParseCase{"ValueKeepsLaterEquals", "VURN01=abc|VURN02=x=y", "|", "\n",
                  "VURN01=abc;VURN02=x=y;\n", 1},
        ParseCase{"RepeatedKeyKeepsLast", "a=1|a=2", "|", "\n", "a=2;\n", 1},
        ParseCase{"EmptyLinesTakeNoRecord", "a=1\n\nb=2\n", "|", "\n", "a=1;\nb=2;\n", 2},
        ParseCase{"PieceWithoutEqualsIgnored", "junk\nb=2", "|", "\n", "b=2;\n", 1},
        ParseCase{"JunkPairBesideGoodOne", "junk|b=2||", "|", "\n", "b=2;\n", 1},
        ParseCase{"EmptyText", "", "|", "\n", "", 0},
        ParseCase{"OnlySeparators", "|||\n\n|\n", "|", "\n", "", 0},
        ParseCase{"SpacesKept", " a = 1", "|", "\n", " a = 1;\n", 1},
        ParseCase{"EmptyKey", "=v", "|", "\n", "=v;\n", 1},
        ParseCase{"EmptyValue", "k=", "|", "\n", "k=;\n", 1},
        ParseCase{"PairsInByteOrder", "b=2|a=1|B=3\nc=3", "|", "\n", "B=3;a=1;b=2;\nc=3;\n", 2},
        ParseCase{"WholeStringSeparators", "a=1<>b=2##c=3<d=4", "<>", "##",
                  "a=1;b=2;\nc=3<d=4;\n", 2},
        ParseCase{"CrLfRecords", "a=1\r\nb=2\r\n", "|", "\r\n", "a=1;\nb=2;\n", 2},
        ParseCase{"EmptyPairSeparatorKeepsRecordWhole", "a=1|b=2", "", "\n", "a=1|b=2;\n", 1},
        ParseCase{"EmptyRecordSeparatorKeepsTextWhole", "a=1\nb=2", "|", "", "a=1\nb=2;\n", 1}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// A null text is ignored completely: its separators are not adopted either, and Parse reports
// false even though the list still holds a record. Text without a usable pair behaves differently,
// as the next test shows.
TEST(OptionList, NullTextLeavesListAndSeparatorsUntouched) {
  COptionList empty(nullptr, "|", "\n");
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_EQ(empty.PairSeparator(), "");
  EXPECT_EQ(empty.RecordSeparator(), "");

  COptionList list("a=1", "|", "\n");
  EXPECT_EQ(list.PairSeparator(), "|");
  EXPECT_EQ(list.RecordSeparator(), "\n");
  EXPECT_FALSE(list.Parse(nullptr, "#", "#"));
  EXPECT_EQ(list.PairSeparator(), "|");
  EXPECT_EQ(Dump(list), "a=1;\n");
}

// Records are added behind the old ones, and the separators of the latest parse replace those
// before. The result tells whether the list holds records afterwards, not whether this call added
// one.
TEST(OptionList, ParseAppendsBehindExistingRecords) {
  COptionList list("z=1", "|", "\n");
  EXPECT_TRUE(list.Parse("a=2#b=3", "|", "#"));
  EXPECT_EQ(Dump(list), "z=1;\na=2;\nb=3;\n");
  EXPECT_EQ(list.RecordSeparator(), "#");
  // Nothing new, but the list still holds records.
  EXPECT_TRUE(list.Parse("junk", "|", "\n"));
  EXPECT_EQ(list.Count(), 3);

  // Uses ";" between pairs and a line feed between records, and remembers them like other
  // separators.
  list.ParseDefault("c=4;d=5\ne=6");
  EXPECT_EQ(Dump(list), "z=1;\na=2;\nb=3;\nc=4;d=5;\ne=6;\n");
  EXPECT_EQ(list.PairSeparator(), ";");
}

// Every prefix of a good text must parse without fault into as many records
// as it has lines holding an "=".
TEST(OptionList, EveryTruncationParses) {
  // Holds the awkward shapes together: a second "=", an empty value, a piece without "=", an empty
  // key and an empty line. Four of its five lines yield a record, which the assertion confirms
  // before the cuts begin.
  const std::string good = "VURN01=abc|VURN02=x=y|k=\nb=2|a=1|junk\n=v|c=3\n\nlast=1";
  COptionList full(good.c_str(), "|", "\n");
  ASSERT_EQ(full.Count(), 4);
  for (std::size_t n = 0; n <= good.size(); ++n) {
    const std::string prefix = good.substr(0, n);
    // Counts the expected records independently of the parser: a line gives one as soon as an "="
    // is in it.
    int linesWithEquals = 0;
    std::size_t lineStart = 0;
    // With "<=" the empty line after a final line feed is looked at too; the loop ends when
    // lineStart passes the end of the text.
    while (lineStart <= prefix.size()) {
      std::size_t lineEnd = prefix.find('\n', lineStart);
      if (lineEnd == std::string::npos) lineEnd = prefix.size();
      if (prefix.substr(lineStart, lineEnd - lineStart).find('=') != std::string::npos) ++linesWithEquals;
      lineStart = lineEnd + 1;
    }
    COptionList list(nullptr, "", "");
    EXPECT_EQ(list.Parse(prefix.c_str(), "|", "\n"), linesWithEquals > 0) << n;
    EXPECT_EQ(list.Count(), linesWithEquals) << n;
    EXPECT_LE(list.Count(), full.Count()) << n;
    // Every record of a prefix but the one cut short equals the full one.
    for (int i = 0; i + 1 < list.Count(); ++i) EXPECT_EQ(list.RecordText(i, ";"), full.RecordText(i, ";")) << n;
  }
}

// ---------------------------------------------------------------- lookups

TEST(OptionList, GetAddsAnAbsentKeyToItsRecord) {
  // Reading is not free of effects here: asking for an absent key inserts it with an empty value,
  // and it then shows in the record's text. Use GetFirst or Contains where the list must stay as
  // it is.
  COptionList list("VURN01=abc|VURN02=x=y", "|", "\n");
  EXPECT_EQ(list.Get(0, "VURN02"), "x=y");
  EXPECT_EQ(list.Get(0, "missing"), "");
  EXPECT_NE(list.RecordText(0, ";").find("missing=;"), std::string::npos);
  EXPECT_EQ(list.RecordText(0, ";"), "VURN01=abc;VURN02=x=y;missing=;");
}

TEST(OptionList, GetOutOfRangeAddsNothing) {
  // The only valid index is 0, so 1 tests the position just past the end. No record is created to
  // hold the key.
  COptionList list("a=1", "|", "\n");
  EXPECT_EQ(list.Get(5, "a"), "");
  EXPECT_EQ(list.Get(1, "a"), "");
  EXPECT_EQ(list.Get(-1, "a"), "");
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(Dump(list), "a=1;\n");
}

// The position of the record decides, not the value.
TEST(OptionList, GetFirstTakesFirstRecordHoldingTheKey) {
  EXPECT_EQ(COptionList("k=1\nk=2", "|", "\n").GetFirst("k"), "1");
  EXPECT_EQ(COptionList("j=1\nk=2", "|", "\n").GetFirst("k"), "2");

  // The empty key gives an empty result even though the record has one with the value "v". Unlike
  // Get, the search for the absent "k" leaves no entry behind, as the dump shows.
  COptionList list("=v|j=1", "|", "\n");
  EXPECT_EQ(list.GetFirst(""), "");
  EXPECT_EQ(list.GetFirst("k"), "");
  EXPECT_EQ(Dump(list), "=v;j=1;\n");
}

// Within a record the keys are tried in byte order: "1" is held by "b" and "c", and "b" comes
// first. An earlier record wins over a smaller key, so "5" gives "z" and not "a". Values are
// compared whole.
TEST(OptionList, KeyOfSearchesRecordsThenKeyOrder) {
  COptionList list("b=1|a=2|c=1\nz=5\na=5", "|", "\n");
  EXPECT_EQ(list.KeyOf("1"), "b");
  EXPECT_EQ(list.KeyOf("5"), "z");
  EXPECT_EQ(list.KeyOf("x"), "");
  EXPECT_EQ(list.KeyOf("1="), "");
}

// The separator follows each pair rather than standing between two, so a record of one pair ends
// with it as well. An index out of range gives an empty text.
TEST(OptionList, RecordTextAndTextUseGivenSeparators) {
  COptionList list("b=2|a=1\nc=3", "|", "\n");
  EXPECT_EQ(list.Text(";", "\n"), "a=1;b=2;\nc=3;\n");
  EXPECT_EQ(list.Text("&", "<>"), "a=1&b=2&<>c=3&<>");
  EXPECT_EQ(list.RecordText(1, ", "), "c=3, ");
  EXPECT_EQ(list.RecordText(2, ";"), "");
  EXPECT_EQ(list.RecordText(-1, ";"), "");
  EXPECT_EQ(COptionList(nullptr, "", "").Text(";", "\n"), "");
}

// The search runs over the record's text with ";" after each pair, so "1;b" is found across two
// pairs of "a=1;b=2;". The "|" used for parsing does not occur in that text, hence the last -1. Of
// several matches the first index is returned.
TEST(OptionList, IndexOfRecordFindsSubstringOfRecordText) {
  COptionList list("a=1|b=2\nc=3\na=1", "|", "\n");
  EXPECT_EQ(list.IndexOfRecord("c=3;"), 1);
  EXPECT_EQ(list.IndexOfRecord("a=1;"), 0);
  EXPECT_EQ(list.IndexOfRecord("1;b"), 0);
  EXPECT_EQ(list.IndexOfRecord("d=4;"), -1);
  EXPECT_EQ(list.IndexOfRecord("a=1|"), -1);
}

// A stored value is tested against the fixed text "abc", either as a wildcard pattern or
// literally.
struct ContainsCase {
  const char* stored;
  bool useWildcard;
  bool expected;
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of ContainsCase.
// It makes the parameter readable in test output.
void PrintTo(const ContainsCase& c, std::ostream* os) {
  *os << "'" << c.stored << "'" << (c.useWildcard ? " as pattern" : " exactly");
}

class OptionListContains : public ::testing::TestWithParam<ContainsCase> {};

// The wildcards belong to the stored value, not to the value asked for. The first record holds
// "abc" under another key, so a match that ignored the key would be caught in every case expecting
// false. Select must pick records by the same rule as Contains.
TEST_P(OptionListContains, StoredValueIsThePattern) {
  const ContainsCase& c = GetParam();
  const std::string text = std::string("other=abc\nk=") + c.stored;
  COptionList list(text.c_str(), "|", "\n");
  EXPECT_EQ(list.Contains("k", "abc", c.useWildcard), c.expected) << c.stored;
  const auto selected = list.Select("k", "abc", c.useWildcard);
  EXPECT_EQ(selected->Count(), c.expected ? 1 : 0) << c.stored;
}

// A pattern must cover the whole value: "ab" does not match "abc", while "a?c" and "*" do. Without
// wildcards the characters are compared as they stand, case included. An empty stored pattern
// matches nothing here.
INSTANTIATE_TEST_SUITE_P(Table, OptionListContains,
                         ::testing::Values(ContainsCase{"a*c", true, true}, ContainsCase{"a?c", true, true},
                                           ContainsCase{"*", true, true}, ContainsCase{"ab", true, false},
                                           ContainsCase{"abc", true, true}, ContainsCase{"a*c", false, false},
                                           ContainsCase{"a?c", false, false}, ContainsCase{"*", false, false},
                                           ContainsCase{"ab", false, false}, ContainsCase{"abc", false, true},
                                           ContainsCase{"ABC", false, false}, ContainsCase{"", true, false}));

// The list really holds an empty key, an empty value and a "*", so the refusals come from the
// empty argument and not from a lack of candidates.
TEST(OptionList, ContainsRefusesEmptyKeyOrValue) {
  COptionList list("=x|k=|w=*", "|", "\n");
  EXPECT_FALSE(list.Contains("", "x", false));
  EXPECT_FALSE(list.Contains("k", "", false));
  EXPECT_FALSE(list.Contains("w", "", true));
  EXPECT_FALSE(list.Contains("absent", "x", true));
  EXPECT_TRUE(list.Contains("w", "anything", true));
  EXPECT_EQ(list.Select("", "x", false)->Count(), 0);
  EXPECT_EQ(list.Select("w", "", true)->Count(), 0);
}

// ---------------------------------------------------------------- combining

TEST(OptionList, SelectCopiesMatchingRecordsInOrder) {
  // As patterns, "a*" and "*1" both accept "a1" and "b*" does not, so records one and three are
  // taken in their old order. Literally, the asked "a*" equals just the first stored value.
  COptionList list("k=a*|n=1\nk=b*|n=2\nk=*1|n=3", "|", "\n");
  EXPECT_EQ(Dump(*list.Select("k", "a1", true)), "k=a*;n=1;\nk=*1;n=3;\n");
  EXPECT_EQ(Dump(*list.Select("k", "a*", false)), "k=a*;n=1;\n");
  EXPECT_EQ(list.Select("k", "a1", false)->Count(), 0);
  EXPECT_EQ(list.Count(), 3);

  // A copy, not a view.
  const auto selected = list.Select("n", "2", false);
  // Emptying the selection must leave the source with its three records.
  selected->Clear();
  EXPECT_EQ(list.Count(), 3);
}

// Copies pass through the ";" / line feed text form, so values holding either
// are cut there, and the rest survives only where it holds an "=".
TEST(OptionList, SelectCutsValuesAtDefaultSeparators) {
  // With "#" between records, values may contain ";" and line feeds. Three of the four records
  // match, yet four come out: the first gains the pair y=1, the second breaks in two at its line
  // feed, and the third loses "junk", which has no "=".
  COptionList list("t=1|k=x;y=1#t=1|k=x\nz=3#t=1|k=x;junk#t=2|k=q", "|", "#");
  ASSERT_EQ(list.Count(), 4);
  ASSERT_EQ(list.Get(1, "k"), "x\nz=3");
  const auto selected = list.Select("t", "1", false);
  EXPECT_EQ(selected->Count(), 4);
  EXPECT_EQ(Dump(*selected), "k=x;t=1;y=1;\nk=x;\nt=1;z=3;\nk=x;t=1;\n");
}

// For each record of the other list, the first record whose text contains it is removed whole, so
// "a=1" also takes b=2 with it. Giving "a=1" twice removes two records. A record without a match
// changes nothing, and a null or empty list gives a plain copy. The source keeps its three records
// throughout.
TEST(OptionList, SubtractRemovesFirstRecordContainingOthersRecord) {
  COptionList list("a=1|b=2\nc=3\na=1", "|", "\n");
  EXPECT_EQ(Dump(*list.Subtract(Shared("a=1"))), "c=3;\na=1;\n");
  EXPECT_EQ(Dump(*list.Subtract(Shared("a=1\na=1"))), "c=3;\n");
  EXPECT_EQ(Dump(*list.Subtract(Shared("c=3\nd=4"))), "a=1;b=2;\na=1;\n");
  EXPECT_EQ(Dump(*list.Subtract(Shared(nullptr))), "a=1;b=2;\nc=3;\na=1;\n");
  EXPECT_EQ(Dump(*list.Subtract(nullptr)), "a=1;b=2;\nc=3;\na=1;\n");
  EXPECT_EQ(list.Count(), 3);
}

// The first record is written out as "k=x", a line feed and "z=3;m=1;", which parses back as two
// records, so three become four even with nothing to subtract.
TEST(OptionList, SubtractCopyCutsValuesAtDefaultSeparators) {
  COptionList list("k=x\nz=3|m=1#k=x;y=2#c=3", "|", "#");
  ASSERT_EQ(list.Count(), 3);
  const auto rest = list.Subtract(Shared(nullptr));
  EXPECT_EQ(Dump(*rest), "k=x;\nm=1;z=3;\nk=x;y=2;\nc=3;\n");
  EXPECT_EQ(rest->RecordText(2, "|"), "k=x|y=2|");
  // Matching happens on the cut copy, where z=3 has become a record of its own.
  EXPECT_EQ(Dump(*list.Subtract(Shared("z=3"))), "k=x;\nk=x;y=2;\nc=3;\n");
}

// Since pairs are compared in key order and with a common separator, neither their order in the
// source nor the separator matters. The order and number of the records do. Two empty lists are
// equal, but a null pointer equals no list, not even an empty one in this rule's place.
TEST(OptionList, EqualsComparesRecordTexts) {
  const auto list = Shared("b=2|a=1\nc=3");
  EXPECT_TRUE(list->Equals(Shared("a=1|b=2\nc=3")));
  EXPECT_TRUE(list->Equals(Shared("a=1;b=2\nc=3", ";")));
  EXPECT_TRUE(list->Equals(list));
  EXPECT_FALSE(list->Equals(Shared("c=3\na=1|b=2")));
  EXPECT_FALSE(list->Equals(Shared("a=1|b=2")));
  EXPECT_FALSE(list->Equals(Shared("a=1|b=2\nc=4")));
  EXPECT_FALSE(list->Equals(nullptr));
  EXPECT_TRUE(Shared(nullptr)->Equals(Shared("")));
}

// ---------------------------------------------------------------- editing

TEST(OptionList, RemoveKeyAndRecordCheckTheIndex) {
  // The result of RemoveKey says whether the record exists, not whether the key did: an absent key
  // in record 0 still gives true. Removing record 1 moves the later ones down, so "d" is then
  // found at index 1.
  COptionList list("a=1|b=2\nc=3\nd=4", "|", "\n");
  EXPECT_TRUE(list.RemoveKey(0, "a"));
  EXPECT_TRUE(list.RemoveKey(0, "absent"));
  EXPECT_FALSE(list.RemoveKey(3, "c"));
  EXPECT_FALSE(list.RemoveKey(-1, "c"));
  EXPECT_EQ(Dump(list), "b=2;\nc=3;\nd=4;\n");

  EXPECT_FALSE(list.RemoveRecord(3));
  EXPECT_FALSE(list.RemoveRecord(-1));
  EXPECT_TRUE(list.RemoveRecord(1));
  EXPECT_EQ(Dump(list), "b=2;\nd=4;\n");
  EXPECT_EQ(list.Get(1, "d"), "4");
}

// Parse returns false at the end because the list is really empty; an earlier record would have
// made it true.
TEST(OptionList, ClearKeepsSeparators) {
  COptionList list("a=1#b=2", "|", "#");
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.PairSeparator(), "|");
  EXPECT_EQ(list.RecordSeparator(), "#");
  EXPECT_FALSE(list.Parse("", "|", "#"));
}

// Changes the copy in two ways, by the key that Get inserts and by removing a record, and neither
// may reach the original.
TEST(OptionList, CopyIsIndependent) {
  COptionList list("a=1#b=2", "|", "#");
  COptionList copy(list);
  EXPECT_EQ(copy.PairSeparator(), "|");
  EXPECT_EQ(copy.RecordSeparator(), "#");
  EXPECT_EQ(Dump(copy), "a=1;\nb=2;\n");
  copy.Get(0, "new");
  copy.RemoveRecord(1);
  EXPECT_EQ(Dump(list), "a=1;\nb=2;\n");
}

// ---------------------------------------------------------------- store

class FakeStore : public IOptionStore {
 public:
  std::map<std::string, std::string> items;
  bool readFails = false;
  bool writeFails = false;
  bool throwOnLength = false;
  bool throwOnRead = false;
  bool throwOnWrite = false;
  // Makes Length report a size unrelated to the item, for lengths no real text could have.
  bool overrideLength = false;
  std::size_t reportedLength = 0;
  // Counts attempts, failed ones included, and so tells whether loading got past the length check.
  int reads = 0;

  // An absent item has length 0, the same as an empty one.
  std::size_t Length(const std::string& name) override {
    if (throwOnLength) throw std::runtime_error("length");
    if (overrideLength) return reportedLength;
    const auto found = items.find(name);
    return found == items.end() ? 0 : found->second.size();
  }
  // Refuses when the item is shorter than the length asked for, rather than filling the buffer in
  // part. No terminator is written, so the caller must supply its own.
  bool Read(const std::string& name, char* buffer, std::size_t length) override {
    ++reads;
    if (throwOnRead) throw std::runtime_error("read");
    const auto found = items.find(name);
    if (readFails || found == items.end() || found->second.size() < length) return false;
    found->second.copy(buffer, length);
    return true;
  }
  bool Write(const std::string& name, const char* buffer, std::size_t length) override {
    // Throws before touching items, so a failed write leaves nothing stored.
    if (throwOnWrite) throw std::runtime_error("write");
    if (writeFails) return false;
    items[name].assign(buffer, length);
    return true;
  }
};

// Loading behaves like Parse: the record already present stays in front, and the separators given
// here are adopted.
TEST(OptionListStore, LoadFromParsesItemWithGivenSeparators) {
  FakeStore store;
  store.items["opts"] = "b=2|a=1#c=3";
  COptionList list("z=0", "|", "\n");
  EXPECT_TRUE(list.LoadFrom("opts", store, "|", "#"));
  EXPECT_EQ(Dump(list), "z=0;\na=1;b=2;\nc=3;\n");
  EXPECT_EQ(list.RecordSeparator(), "#");
}

TEST(OptionListStore, LoadFromStopsAtFirstNul) {
  FakeStore store;
  // The length 11 is passed so that the NUL and the "c=3" behind it are part of the item; a plain
  // literal would end at the NUL.
  store.items["opts"] = std::string("a=1\nb=2\0c=3", 11);
  COptionList list(nullptr, "", "");
  EXPECT_TRUE(list.LoadFrom("opts", store, ";", "\n"));
  EXPECT_EQ(Dump(list), "a=1;\nb=2;\n");
}

// The expected number of reads shows where loading stops: 0 when the length already rules it out,
// 1 when the read was tried.
TEST(OptionListStore, LoadFromFailuresLeaveListAlone) {
  struct Case {
    const char* name;
    void (*arrange)(FakeStore&);
    int expectedReads;
  };
  // Room for a terminator is one byte more than the length. For SIZE_MAX that sum wraps to 0, and
  // for SIZE_MAX - 1 it is SIZE_MAX, which cannot be allocated. Both must end in false before a
  // read.
  const Case cases[] = {
      {"missing item", [](FakeStore& s) { s.items.clear(); }, 0},
      {"empty item", [](FakeStore& s) { s.items["opts"] = ""; }, 0},
      {"read fails", [](FakeStore& s) { s.readFails = true; }, 1},
      {"read throws", [](FakeStore& s) { s.throwOnRead = true; }, 1},
      {"length throws", [](FakeStore& s) { s.throwOnLength = true; }, 0},
      {"nothing to parse", [](FakeStore& s) { s.items["opts"] = "junk"; }, 1},
      {"length leaves no room for the terminator",
       [](FakeStore& s) { s.overrideLength = true; s.reportedLength = SIZE_MAX; }, 0},
      {"length too large to allocate",
       [](FakeStore& s) { s.overrideLength = true; s.reportedLength = SIZE_MAX - 1; }, 0},
  };
  for (const Case& c : cases) {
    FakeStore store;
    // Starts from an item that would load, so the failure comes from the arrangement alone.
    store.items["opts"] = "a=1";
    c.arrange(store);
    COptionList list(nullptr, "", "");
    EXPECT_FALSE(list.LoadFrom("opts", store, "|", "\n")) << c.name;
    EXPECT_EQ(list.Count(), 0) << c.name;
    EXPECT_EQ(store.reads, c.expectedReads) << c.name;
  }
}

// Saving uses ";" and the line feed whatever separators the list was parsed with, so the item must
// be loaded with those two and not with "|".
TEST(OptionListStore, SaveToWritesDefaultTextForm) {
  FakeStore store;
  COptionList list("b=2|a=1\nc=3", "|", "\n");
  EXPECT_TRUE(list.SaveTo("opts", store));
  EXPECT_EQ(store.items["opts"], "a=1;b=2;\nc=3;\n");

  COptionList loaded(nullptr, "", "");
  EXPECT_TRUE(loaded.LoadFrom("opts", store, ";", "\n"));
  EXPECT_TRUE(loaded.Equals(std::make_shared<COptionList>(list)));
}

// A store that returns false and one that throws must look the same to the caller.
TEST(OptionListStore, SaveToReportsStoreFailure) {
  COptionList list("a=1", "|", "\n");
  FakeStore refusing;
  refusing.writeFails = true;
  EXPECT_FALSE(list.SaveTo("opts", refusing));
  FakeStore throwing;
  throwing.throwOnWrite = true;
  EXPECT_FALSE(list.SaveTo("opts", throwing));
  EXPECT_TRUE(throwing.items.empty());
}

}  // namespace
