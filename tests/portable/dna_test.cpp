#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "codec/make_salt.h"
#include "codec/string_table.h"
#include "codec/vurn_string.h"
#include "genes/dna.h"
#include "genes/gene.h"
#include "genes/pair_text.h"
#include "options/option_list.h"
#include "platform/clock.h"
#include "codec_test_support.h"
#include "portable/fake_hardware.h"

namespace {

constexpr std::uint32_t kSealSecond = 1236236649;

// The genes below ask only for the station name.
FakeHardware FixedHardware() {
  FakeHardware h;
  h.name = "3";
  return h;
}

// A gene that writes a fixed pair and remembers what it was given.
class RecordingGene : public Vurn::IGene {
 public:
  RecordingGene(std::string key, std::string value, std::vector<std::string>* log)
      : key_(std::move(key)), value_(std::move(value)), log_(log) {}
  std::string Compute(Vurn::StationCall& call, const std::string& mode, std::int32_t flags) override {
    log_->push_back(key_ + ":" + mode + ":" + std::to_string(flags) + ":" + call.Hardware().GetStationName());
    return Vurn::PairText(key_, value_);
  }

 private:
  std::string key_, value_;
  std::vector<std::string>* log_;
};

std::string RunOptions(const std::string& text) {
  return Vurn::CVurnString().Seal(text, Vurn::StringTableEntry(0), kSealSecond);
}

std::string OpenDna(const std::string& sealed, const std::string& password) {
  return Vurn::CVurnString().Open(sealed, password);
}

// Splits "k=v|" pairs for comparison; the envelope of VURN15 is opened.
std::vector<std::string> Pairs(const std::string& text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t bar = text.find('|', pos);
    std::string pair = text.substr(pos, bar - pos);
    if (pair.rfind("VURN15=", 0) == 0) pair = "VURN15=[" + Vurn::CVurnString().Open(pair.substr(7), "") + "]";
    out.push_back(pair);
    pos = bar == std::string::npos ? text.size() : bar + 1;
  }
  return out;
}

TEST(Dna, HeaderComesFromTheRunOptionsAndGenesFollowInOrder) {
  FakeHardware hardware = FixedHardware();
  Vurn::StationCall call(hardware);
  std::vector<std::string> log;
  std::vector<Vurn::GeneFactory> genes = {
      [&] { return std::make_shared<RecordingGene>("G1", "one", &log); },
      [&] { return std::make_shared<RecordingGene>("G2", "", &log); },
      [&] { return std::make_shared<RecordingGene>("G3", "three", &log); },
  };
  const std::string options = RunOptions("VURN17=duz|VURN10=2009-Mar-05 07:04:09|VURN11=secretpw|QVSTR_VURN23=-5|");
  const std::string sealed = Vurn::BuildDnaText(&call, options, "themode", "6=1|7=0|32=0|", genes);
  const std::vector<std::string> expected = {
      "VURN17=duz", "VURN10=2009-Mar-05 07:04:09", "VURN11=secretpw", "VURN14=themode",
      "VURN15=[6=1|7=0|32=0|]", "G1=one", "G3=three"};
  EXPECT_EQ(Pairs(OpenDna(sealed, "secretpw")), expected);
  EXPECT_EQ(log, (std::vector<std::string>{"G1:duz:-5:3", "G2:duz:-5:3", "G3:duz:-5:3"}));
}

TEST(Dna, ExchangingTwoGenesChangesThePlaintext) {
  FakeHardware hardware = FixedHardware();
  Vurn::StationCall call(hardware);
  std::vector<std::string> log;
  auto a = [&] { return std::make_shared<RecordingGene>("A", "1", &log); };
  auto b = [&] { return std::make_shared<RecordingGene>("B", "1", &log); };
  const std::string options = RunOptions("VURN17=duz|VURN11=pw|");
  Vurn::Dna first(&call, options, "duz", "");
  first.AddGene(a());
  first.AddGene(b());
  Vurn::Dna second(&call, options, "duz", "");
  second.AddGene(b());
  second.AddGene(a());
  EXPECT_NE(first.Text(), second.Text());
}

TEST(Dna, EmptyRequestFieldsStillGiveTheirEnvelope) {
  FakeHardware hardware = FixedHardware();
  Vurn::StationCall call(hardware);
  Vurn::Dna dna(&call, RunOptions("VURN17=duz|VURN11=pw|"), "duz", "");
  EXPECT_EQ(Pairs(dna.Text()), (std::vector<std::string>{"VURN17=duz", "VURN11=pw", "VURN14=duz", "VURN15=[]"}));
}

// The salt of an envelope: the first eight bytes of its inflated middle.
std::string SaltOf(const std::string& envelope) {
  return CodecTest::ReferenceInflate(CodecTest::ReferenceBase64Decode(envelope)).substr(0, 8);
}

// Both envelopes of a DNA (the whole and its "VURN15" pair) take their salt
// from the clock tests fix, not from the wall clock: a fixed clock gives the
// same bytes however long the run takes.
TEST(Dna, EnvelopesAreSaltedFromTheClockTestsFix) {
  FakeHardware hardware = FixedHardware();
  Vurn::StationCall call(hardware);
  const std::string options = RunOptions("VURN17=duz|VURN11=pw|");
  const std::time_t times[] = {1236236649, static_cast<std::time_t>(0x100000005LL)};
  for (std::time_t time : times) {
    SCOPED_TRACE(time);
    QV::Platform::SetClockForTesting([time] { return time; });
    const std::string salt = Vurn::MakeSalt(Vurn::SaltSeconds(time));
    const std::string sealed = Vurn::BuildDnaText(&call, options, "duz", "6=1|");
    const std::string plain = OpenDna(sealed, "pw");
    EXPECT_EQ(SaltOf(sealed), salt);
    const std::size_t at = plain.find("VURN15=");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(SaltOf(plain.substr(at + 7, plain.find('|', at) - at - 7)), salt);
    EXPECT_EQ(Vurn::BuildDnaText(&call, options, "duz", "6=1|"), sealed);
    QV::Platform::SetClockForTesting(nullptr);
  }
}

TEST(Dna, FlagsAreTheLeadingNumberOfTheRunOption) {
  FakeHardware hardware = FixedHardware();
  Vurn::StationCall call(hardware);
  struct Case {
    const char* text;
    std::int32_t flags;
  };
  const Case cases[] = {{"QVSTR_VURN23=64|", 64},   {"QVSTR_VURN23=-1|", -1}, {"QVSTR_VURN23=abc|", 0},
                        {"QVSTR_VURN23=12x|", 12},  {"", 0},                  {"QVSTR_VURN23=99999999999|", 2147483647}};
  for (const Case& c : cases) {
    Vurn::Dna dna(&call, RunOptions(std::string("VURN17=duz|") + c.text), "duz", "");
    EXPECT_EQ(dna.Flags(), c.flags) << c.text;
  }
}

TEST(Dna, RunOptionsThatDoNotOpenLeaveTheirFieldsOut) {
  FakeHardware hardware = FixedHardware();
  Vurn::StationCall call(hardware);
  Vurn::Dna dna(&call, Vurn::CVurnString().Seal("VURN17=duz|", "another suffix", kSealSecond), "m", "");
  EXPECT_EQ(Pairs(dna.Text()), (std::vector<std::string>{"VURN14=m", "VURN15=[]"}));
  EXPECT_EQ(dna.Flags(), 0);
}

TEST(Dna, WithoutHardwareTheDnaIsEmptyAndNoGeneRuns) {
  std::vector<std::string> log;
  std::vector<Vurn::GeneFactory> genes = {[&] { return std::make_shared<RecordingGene>("G", "v", &log); }};
  EXPECT_EQ(Vurn::BuildDnaText(nullptr, RunOptions("VURN17=duz|VURN11=pw|"), "duz", "", genes), "");
  EXPECT_TRUE(log.empty());
}

// The DNA a call reads back itself: the run options as already read, and
// the request fields kept as text. Its text is what the sealed DNA opens to
// without the "VURN15" pair, and its seal is the sealed DNA of the same run.
TEST(Dna, KeptRequestFieldsLeaveTheTextWithoutTheirEnvelope) {
  FakeHardware hardware = FixedHardware();
  Vurn::StationCall call(hardware);
  std::vector<std::string> log;
  std::vector<Vurn::GeneFactory> genes = {[&] { return std::make_shared<RecordingGene>("G1", "one", &log); },
                                          [&] { return std::make_shared<RecordingGene>("G2", "two", &log); }};
  const std::string options = "VURN17=duz|VURN10=2009-Mar-05 07:04:09|VURN11=secretpw|QVSTR_VURN23=-5|";
  for (const std::string requests : {"6=1|7=0|8=first|32=0|", ""}) {
    SCOPED_TRACE(requests);
    Vurn::Dna kept(&call, QV::Util::COptionList(options.c_str(), "|", "\n"), "themode", requests);
    kept.AddGenes(genes);
    const std::string sealed = Vurn::BuildDnaText(&call, RunOptions(options), "themode", requests, genes);
    EXPECT_EQ(kept.Text(), "VURN17=duz|VURN10=2009-Mar-05 07:04:09|VURN11=secretpw|VURN14=themode|G1=one|G2=two|");
    EXPECT_EQ(kept.RequestFields(), requests);
    EXPECT_EQ(kept.Password(), "secretpw");
    EXPECT_EQ(kept.Flags(), -5);
    EXPECT_EQ(Pairs(OpenDna(kept.SealedText(), "secretpw")), Pairs(OpenDna(sealed, "secretpw")));
  }
  EXPECT_EQ(Vurn::Dna(nullptr, QV::Util::COptionList(options.c_str(), "|", "\n"), "duz", "6=1|").SealedText(), "");
}

}  // namespace
