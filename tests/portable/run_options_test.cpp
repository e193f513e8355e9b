/*
 * Checks how run options are gathered, written as "NAME=value|" pairs, sealed and read back, and
 * how request fields are built from a checksum. The FixedClock fixture replaces the platform
 * clock, so the time pair is predictable and clock reads can be counted. Most tests seal with
 * BuildRunOptions and look inside through Opened or ReadSealedOption. Flag parsing and request
 * fields need no clock and run without the fixture.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "settings/string_table.h"
#include "codec/vurn_string.h"
#include "entry/local_time.h"
#include "entry/run_options.h"
#include "entry/station_report.h"
#include "platform/clock.h"
#include "support/text_routes.h"
#include "settings/built_in_seal.h"

namespace {

class FixedClock : public ::testing::Test {
 protected:
  void SetUp() override {
    // The function captures this fixture, so TearDown has to remove it before the fixture is
    // destroyed; a later clock read would otherwise use a dead object.
    Vurn::Platform::SetClockForTesting([this] {
      ++reads_;
      return now_;
    });
  }
  void TearDown() override { Vurn::Platform::SetClockForTesting(nullptr); }
  std::string Opened(const std::string& sealed) {
    // Opening needs the same table entry that sealing used; with another password the result would
    // be empty.
    return Vurn::Settings::BuiltInEnvelope().Open(sealed, Vurn::Settings::StringTableEntry(0));
  }
  std::time_t now_ = 1236236649;
  int reads_ = 0;
};

// Null texts drop their pairs, here VURN16 and VURN18, while the flags pair is written even for 0
// and keeps its sign. The expected time comes from RunTimeText on the fixed second instead of a
// written-out literal.
TEST_F(FixedClock, RunOptionsHoldTheirPairsInOrder) {
  const std::string time = Vurn::Entry::RunTimeText(now_);
  EXPECT_EQ(Opened(Support::BuildRunOptions("pw", "duz", nullptr, nullptr, 0)),
            "VURN17=duz|VURN10=" + time + "|VURN11=pw|QVSTR_VURN23=0|");
  EXPECT_EQ(Opened(Support::BuildRunOptions("pw", "m", "t16", "t18", -5)),
            "VURN17=m|VURN16=t16|VURN10=" + time + "|VURN11=pw|VURN18=t18|QVSTR_VURN23=-5|");
}

TEST_F(FixedClock, AnAbsentPasswordIsTheEnvelopeKeySuffix) {
  const std::string sealed = Support::BuildRunOptions(nullptr, "duz", nullptr, nullptr, 0);
  // Comparing inside EXPECT_TRUE keeps both texts out of the failure message, where EXPECT_EQ
  // would print them.
  EXPECT_TRUE(Support::ReadSealedOption(sealed, "VURN11") == Vurn::Settings::StringTableEntry(0));
}

// A null and an empty mode count the same. The mode is tested before the time is taken, so the
// read count stays 0 and the time stays empty.
TEST_F(FixedClock, NoModeGivesNothingAndLeavesTheClockAlone) {
  EXPECT_EQ(Vurn::Entry::RunOptionsText(Vurn::Entry::MakeRunOptions("pw", nullptr, nullptr, nullptr, 0)), "");
  EXPECT_EQ(Vurn::Entry::RunOptionsText(Vurn::Entry::MakeRunOptions("pw", "", "t16", nullptr, 0)), "");
  EXPECT_EQ(Vurn::Entry::MakeRunOptions("pw", nullptr, nullptr, nullptr, 0).time, "");
  EXPECT_EQ(reads_, 0);
}

TEST_F(FixedClock, RunOptionsAreTheValuesGiven) {
  const Vurn::Entry::RunOptions options = Vurn::Entry::MakeRunOptions("pw", "m", "t16", "t18", -5);
  EXPECT_EQ(options.mode, "m");
  EXPECT_EQ(options.dateQueryAddress, "t16");
  EXPECT_EQ(options.time, Vurn::Entry::RunTimeText(now_));
  EXPECT_EQ(options.dnaPassword, "pw");
  EXPECT_EQ(options.extraText, "t18");
  EXPECT_EQ(options.flags, -5);
}

TEST(RunOptions, FlagsTextIsReadAsItsLeadingNumber) {
  struct Case {
    const char* text;
    std::int32_t flags;
  };
  // Leading blanks and a sign are accepted and reading stops at the first other character, so
  // "12x" gives 12 and "abc" gives 0. Numbers outside 32 bits stop at the nearest limit. The
  // lowest one is written as a subtraction because 2147483648 does not fit an int.
  const Case cases[] = {{"64", 64},   {"-1", -1}, {"abc", 0},         {"12x", 12},         {"", 0},
                        {" +7", 7},  {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}};
  for (const Case& c : cases) EXPECT_EQ(Support::ParseFlags(c.text), c.flags) << c.text;
}

// An empty answer covers three cases: an option that was left out, a text that is no envelope, and
// an envelope sealed under another password.
TEST_F(FixedClock, ReadSealedOptionFindsValuesAndAnswersEmptyOtherwise) {
  const std::string sealed = Support::BuildRunOptions("pw", "duz", "t16", nullptr, 7);
  EXPECT_EQ(Support::ReadSealedOption(sealed, "VURN16"), "t16");
  EXPECT_EQ(Support::ReadSealedOption(sealed, "QVSTR_VURN23"), "7");
  EXPECT_EQ(Support::ReadSealedOption(sealed, "VURN18"), "");
  EXPECT_EQ(Support::ReadSealedOption("not an envelope", "VURN17"), "");
  EXPECT_EQ(
      Support::ReadSealedOption(Vurn::Settings::BuiltInEnvelope().Seal("VURN17=x|", "other", 1236236649), "VURN17"),
      "");
}

TEST(RequestFields, ChecksumIsSignedAndTheFirstTextIsLeftOutWhenEmpty) {
  // This system's checksum: "123456789" -> 0x3E543DF2, "a" -> 0x9FB08ED5.
  struct Case {
    const char* first;
    const char* joined;
    const char* expected;
  };
  // Field 6 is the checksum of the second text read as a signed 32-bit number: 0x9FB08ED5 is
  // 2679148245, less 4294967296 gives -1615819051. An empty second text yields nothing, even when
  // the first is "x". The first text goes into field 8 unescaped, so its own bars and equals signs
  // remain.
  const Case cases[] = {
      {"", "", ""},
      {"x", "", ""},
      {"123", "123456789", "6=1045708274|7=0|8=123|32=0|"},
      {"", "a", "6=-1615819051|7=0|32=0|"},
      {"a|b=c", "a", "6=-1615819051|7=0|8=a|b=c|32=0|"},
  };
  for (const Case& c : cases) EXPECT_EQ(Vurn::Entry::BuildRequestFields(c.first, c.joined), c.expected) << c.joined;
}

}  // namespace
