// The DNA writer: the facts of a call as pairs, the header first, then the
// request fields in their envelope, then the genes; sealed under the DNA
// password.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec/vurn_string.h"
#include "codec_test_support.h"
#include "genes/dna_text.h"
#include "genes/station_facts.h"
#include "settings/built_in_seal.h"

namespace {

constexpr std::uint32_t kSealSecond = 1236236649;

// Splits "k=v|" pairs for comparison; the envelope of VURN15 is opened.
std::vector<std::string> Pairs(const std::string& text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t bar = text.find('|', pos);
    std::string pair = text.substr(pos, bar - pos);
    if (pair.rfind("VURN15=", 0) == 0)
      pair = "VURN15=[" + Vurn::Settings::BuiltInEnvelope().Open(pair.substr(7), "") + "]";
    out.push_back(pair);
    pos = bar == std::string::npos ? text.size() : bar + 1;
  }
  return out;
}

Vurn::Genes::StationFacts Header() {
  Vurn::Genes::StationFacts f;
  f.optionMode = "duz";
  f.runTime = "2009-Mar-05 07:04:09";
  f.dnaPassword = "secretpw";
  f.callMode = "themode";
  f.requestFields = "6=1|7=0|32=0|";
  return f;
}

TEST(Dna, HeaderThenRequestFieldsThenTheGenesInOrder) {
  Vurn::Genes::StationFacts f = Header();
  // Set in another order than the DNA's; the empty ones are left out.
  f.hasBattery = "0";
  f.stationKey = "ABCDEF01";
  f.allPartsDigest = "A";
  f.networkKey = "0";
  f.browserCode = "IE";
  const std::vector<std::string> expected = {
      "VURN17=duz", "VURN10=2009-Mar-05 07:04:09", "VURN11=secretpw", "VURN14=themode", "VURN15=[6=1|7=0|32=0|]",
      "VURN01=ABCDEF01", "VURN02=0", "VURN08A=A", "VURN21=IE", "QVSTR_VURN24=0"};
  EXPECT_EQ(Pairs(Vurn::Genes::DnaPlaintext(f, kSealSecond)), expected);
  EXPECT_EQ(Pairs(Vurn::Settings::BuiltInEnvelope().Open(Vurn::Genes::SealedDna(f, kSealSecond), "secretpw")),
            expected);
}

TEST(Dna, EveryGeneHasItsOwnKey) {
  Vurn::Genes::StationFacts f;
  for (const Vurn::Genes::DnaPair& pair : Vurn::Genes::DnaGenePairs()) f.*pair.value = "v";
  const std::string text = Vurn::Genes::DnaPlaintext(f, kSealSecond);
  const std::vector<std::string> expected = {
      "VURN15=[]", "VURN01=v", "VURN02=v", "VURN03=v",  "VURN04=v",  "VURN05=v", "VURN06=v",
      "VURN07=v",  "VURN08=v", "VURN08A=v", "VURN08B=v", "VURN08C=v", "VURN19=v", "VURN12=v",
      "VURN13=v",  "VURN21=v", "VURN20=v", "VURN22=v",  "QVSTR_VURN24=v"};
  EXPECT_EQ(Pairs(text), expected);
}

TEST(Dna, EmptyRequestFieldsStillGiveTheirEnvelope) {
  Vurn::Genes::StationFacts f;
  f.optionMode = "duz";
  f.dnaPassword = "pw";
  f.callMode = "duz";
  EXPECT_EQ(Pairs(Vurn::Genes::DnaPlaintext(f, kSealSecond)),
            (std::vector<std::string>{"VURN17=duz", "VURN11=pw", "VURN14=duz", "VURN15=[]"}));
}

// A station's own text cannot end its pair or add one: "|", line feed and
// NUL become "?", "=" stays.
TEST(Dna, SeparatorsInAValueBecomeQuestionMarks) {
  Vurn::Genes::StationFacts f;
  f.browserVersion = std::string("8.0|VURN01=X\nVURN02=\0=1", 23);
  EXPECT_EQ(Pairs(Vurn::Genes::DnaPlaintext(f, kSealSecond)),
            (std::vector<std::string>{"VURN15=[]", "VURN20=8.0?VURN01=X?VURN02=?=1"}));
}

// The salt of an envelope: the first eight bytes of its inflated middle.
std::string SaltOf(const std::string& envelope) {
  return CodecTest::ReferenceInflate(CodecTest::ReferenceBase64Decode(envelope)).substr(0, 8);
}

// Both envelopes of a DNA (the whole and its "VURN15" pair) take their salt
// from the second they are given: the same facts give the same bytes.
TEST(Dna, EnvelopesAreSaltedFromTheSecondGiven) {
  const Vurn::Genes::StationFacts f = Header();
  for (std::uint32_t second : {kSealSecond, 5u}) {
    SCOPED_TRACE(second);
    const std::string salt = Vurn::Codec::MakeSalt(second);
    const std::string sealed = Vurn::Genes::SealedDna(f, second);
    const std::string plain = Vurn::Settings::BuiltInEnvelope().Open(sealed, "secretpw");
    EXPECT_EQ(SaltOf(sealed), salt);
    const std::size_t at = plain.find("VURN15=");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(SaltOf(plain.substr(at + 7, plain.find('|', at) - at - 7)), salt);
    EXPECT_EQ(Vurn::Genes::SealedDna(f, second), sealed);
  }
  EXPECT_NE(Vurn::Genes::SealedDna(f, 5), Vurn::Genes::SealedDna(f, 6));
}

}  // namespace
