// The sequence counter of the host record and the record's own rules that
// a whole report does not reach: the date query's bit, the caller's text
// and a clock that cannot be converted.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>

#include "codec/checksum.h"
#include "entry/host_record.h"
#include "genes/station_call.h"
#include "options/vurn_option.h"
#include "platform/clock.h"
#include "vurn_report_opener.h"
#include "station_fixture.h"

namespace Sim = Vurn::Platform::Sim;

namespace {

// The record of one call on the station installed.
std::string RecordText(const std::string& hostText, std::int64_t number, const std::string& url) {
  Vurn::Genes::StationCall call;
  return Vurn::Entry::HostRecordText(call, hostText, number, url);
}

const char kCounter[] = "SequentialNumber";

struct CounterCase {
  const char* name;
  const char* stored;  // null: never written
  const char* next;
  std::uint32_t sum;   // checksum of the text read
  std::uint32_t operand;
};
void PrintTo(const CounterCase& c, std::ostream* os) { *os << c.name; }

std::uint32_t Sum(const char* text) { return Vurn::Codec::Crc32OfString(text, 0xFFFFFFFFu); }

const CounterCase kCounterCases[] = {
    {"NeverWritten", nullptr, "1", Sum("0"), 1},
    {"Empty", "", "1", Sum("0"), 1},
    {"Zero", "0", "1", Sum("0"), 1},
    {"Counting", "41", "42", Sum("41"), 42},
    // The checksum is of the text as stored: "abc" -> 0x5AFA2A22.
    {"NotANumber", "abc", "1", 0x5AFA2A22u, 1},
    {"LeadingNumber", "12abc", "13", Sum("12abc"), 13},
    {"BelowTheLimit", "4294967294", "4294967295", Sum("4294967294"), 0xFFFFFFFFu},
    // Past 32 bits the counter stops at the limit instead of wrapping.
    {"AtTheLimit", "4294967295", "4294967295", Sum("4294967295"), 0xFFFFFFFFu},
    {"BeyondThirtyTwoBits", "99999999999", "4294967295", Sum("99999999999"), 0xFFFFFFFFu},
};

class SequenceCounter : public ::testing::TestWithParam<CounterCase> {};

TEST_P(SequenceCounter, AdvancesTheStoredCounter) {
  const CounterCase& c = GetParam();
  StationTest t(Sim::MakeDefaultStation());
  if (c.stored != nullptr) Vurn::Options::OptionStore()->Set(kCounter, c.stored);
  EXPECT_EQ(Vurn::Entry::NextSequenceValue(*Vurn::Options::OptionStore()),
            static_cast<std::int32_t>(c.sum ^ c.operand));
  EXPECT_EQ(Vurn::Options::OptionStore()->Get(kCounter), c.next);
}

INSTANTIATE_TEST_SUITE_P(Counters, SequenceCounter, ::testing::ValuesIn(kCounterCases),
                         [](const ::testing::TestParamInfo<CounterCase>& info) { return std::string(info.param.name); });

TEST(SequenceCounter, TwoRecordsOnAFreshRegistry) {
  StationTest t(Sim::MakeDefaultStation());
  EXPECT_EQ(Vurn::Entry::NextSequenceValue(*Vurn::Options::OptionStore()), static_cast<std::int32_t>(Sum("0") ^ 1u));
  EXPECT_EQ(Vurn::Entry::NextSequenceValue(*Vurn::Options::OptionStore()), static_cast<std::int32_t>(Sum("1") ^ 2u));
  EXPECT_EQ(Vurn::Options::OptionStore()->Get(kCounter), "2");
}

std::string Field(const std::string& recordText, const char* letter) {
  Vurn::Server::Fields fields;
  if (!Vurn::Server::ParseHostRecordText(recordText, &fields, nullptr)) return "<malformed>";
  for (const auto& f : fields) {
    if (f.first == letter) return f.second;
  }
  return "<absent>";
}

struct QueryCase {
  std::int64_t number;
  const char* url;
  int queries;
};
void PrintTo(const QueryCase& c, std::ostream* os) { *os << "number " << c.number << " url " << c.url; }

class DateQuery : public ::testing::TestWithParam<QueryCase> {};

// An address that names no server still opens a session; no address asks
// nothing at all.
TEST_P(DateQuery, IsMadeWhenBitZeroIsSetAndThereIsAnAddress) {
  StationTest t(Sim::MakeDefaultStation());
  const std::string record = RecordText("", GetParam().number, GetParam().url);
  EXPECT_EQ(t.station().calls.Count("InternetOpenA"), GetParam().queries);
  EXPECT_EQ(Field(record, "M"), "");
}

INSTANTIATE_TEST_SUITE_P(Numbers, DateQuery,
                         ::testing::Values(QueryCase{0, "no server", 0}, QueryCase{1, "no server", 1},
                                           QueryCase{2, "no server", 0}, QueryCase{-1, "no server", 1},
                                           QueryCase{INT64_MIN, "no server", 0}, QueryCase{-1, "", 0},
                                           QueryCase{1, "", 0}));

TEST(HostRecord, CarriesTheCallersTextInFieldJ) {
  StationTest t(Sim::MakeDefaultStation());
  EXPECT_EQ(Field(RecordText("caller text", 0, ""), "J"), "caller text");
}

TEST(HostRecord, AClockThatCannotBeConvertedGivesAnEmptyTimeAndItsChecksum) {
  StationTest t(Sim::MakeDefaultStation());
  Vurn::Platform::SetClockForTesting([] { return static_cast<std::time_t>(0x7FFFFFFFFFFFFFFFLL); });
  const std::string record = RecordText("", 0, "");
  Vurn::Platform::SetClockForTesting(nullptr);
  EXPECT_EQ(Field(record, "G"), "");
  EXPECT_EQ(Field(record, "H"), "-1");
}

}  // namespace
