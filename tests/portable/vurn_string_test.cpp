/*
 * Checks the envelope that turns a text into salted, encrypted, deflated base64 and back. Seal
 * takes the second that its salt is made from, so equal arguments give equal output and the tests
 * can compare whole strings. Open finds the salt inside the envelope, needs the same suffix and
 * params, and answers any failure with empty text. The reference helpers build or peel the outer
 * layers separately, which lets a test damage one layer and keep the others valid.
 */
#include <gtest/gtest.h>

#include <string>

#include "codec/sealed_text.h"
#include "codec/vurn_string.h"
#include "codec_test_support.h"
#include "settings/built_in_seal.h"
#include "settings/settings.h"

namespace {

using Vurn::Settings::BuiltInEnvelope;
using Vurn::Codec::CVurnString;
using Vurn::Codec::SealParams;

// The last test needs these to differ from the built-in params: it expects a text sealed with the
// built-in ones not to open with these.
const SealParams kParams{"MRK1", "IVIVIVIV"};
const std::string kSuffix = "suffix7";
constexpr std::uint32_t kSecond = 1700000000u;

// Adds only the outer layers to a middle text that the caller has already put together, so a
// malformed middle still arrives in valid zlib and base64. The level must be the one Seal uses,
// since the layout test compares the encoded results character for character.
std::string Envelope(const std::string& middle) {
  return CodecTest::ReferenceBase64Encode(CodecTest::ReferenceDeflate(middle, 9));
}

TEST(CVurnString, RoundTrips) {
  const CVurnString envelope = Vurn::Settings::BuiltInEnvelope();
  // The explicit length 8 keeps the NUL inside the string, and sealing then stops at it. The
  // random bytes go through c_str() on both sides for the same reason: each is cut at its first
  // NUL, if it has one.
  const std::pair<std::string, std::string> cases[] = {
      {"x", "x"},
      {"duz|2026-12-22 10:00:00|password", "duz|2026-12-22 10:00:00|password"},
      {std::string("cut\0here", 8), "cut"},
      {std::string(4000, 'r'), std::string(4000, 'r')},
      {CodecTest::RandomBytes(300, 5).c_str(), CodecTest::RandomBytes(300, 5).c_str()},
  };
  for (const auto& [plain, opened] : cases) {
    const std::string sealed = envelope.Seal(plain, kSuffix, kSecond, kParams);
    ASSERT_FALSE(sealed.empty());
    // Seal writes one unbroken line, although Open also accepts wrapped text.
    EXPECT_EQ(sealed.find_first_of("\r\n "), std::string::npos);
    EXPECT_EQ(envelope.Open(sealed, kSuffix, kParams), opened) << plain.size();
  }
}

// The envelope assembled by hand with zlib and libcrypto: salt, then the
// sealed text under salt + suffix, deflated at level 9, in base64.
TEST(CVurnString, LayoutMatchesAnIndependentAssembly) {
  const std::string salt = Vurn::Codec::MakeSalt(kSecond);
  // The salt is used twice: readable at the front, and as the start of the key text. Without the
  // readable copy Open could not rebuild the key.
  const std::string middle = salt + Vurn::Codec::SealText("layout", salt + kSuffix, kParams);
  EXPECT_EQ(BuiltInEnvelope().Seal("layout", kSuffix, kSecond, kParams), Envelope(middle));
  // Peeling the layers off compares the middle text itself, whatever bytes the compressor chose
  // for it.
  EXPECT_EQ(CodecTest::ReferenceInflate(CodecTest::ReferenceBase64Decode(
                BuiltInEnvelope().Seal("layout", kSuffix, kSecond, kParams))),
            middle);
}

TEST(CVurnString, EmptyPlaintextSealsButOpensEmpty) {
  const std::string sealed = BuiltInEnvelope().Seal("", kSuffix, kSecond, kParams);
  EXPECT_FALSE(sealed.empty());
  // Salt + the sealed 5-byte block: 8 + 8 characters.
  EXPECT_EQ(CodecTest::ReferenceInflate(CodecTest::ReferenceBase64Decode(sealed)).size(), 16u);
  // An empty result therefore does not prove that opening failed: a sealed empty text gives the
  // same answer.
  EXPECT_EQ(BuiltInEnvelope().Open(sealed, kSuffix, kParams), "");
}

TEST(CVurnString, SaltFollowsTheSecond) {
  const CVurnString envelope = Vurn::Settings::BuiltInEnvelope();
  const std::string a = envelope.Seal("same text", kSuffix, kSecond, kParams);
  EXPECT_EQ(a, envelope.Seal("same text", kSuffix, kSecond, kParams));
  const std::string b = envelope.Seal("same text", kSuffix, kSecond + 1, kParams);
  EXPECT_NE(a, b);
  // Open is not told the second, so an envelope from any second opens with the suffix and params
  // alone.
  EXPECT_EQ(envelope.Open(b, kSuffix, kParams), "same text");
}

TEST(CVurnString, OpensOnlyWithItsSuffixAndParams) {
  const CVurnString envelope = Vurn::Settings::BuiltInEnvelope();
  const std::string sealed = envelope.Seal("guarded", kSuffix, kSecond, kParams);
  // Each of these calls changes one input and leaves the rest right, so each input is shown to
  // matter by itself.
  EXPECT_EQ(envelope.Open(sealed, "suffix8", kParams), "");
  EXPECT_EQ(envelope.Open(sealed, "", kParams), "");
  EXPECT_EQ(envelope.Open(sealed, kSuffix, SealParams{"MRK2", kParams.iv}), "");
  EXPECT_EQ(envelope.Open(sealed, kSuffix, SealParams{kParams.marker, "IVIVIVIX"}), "");
  // The suffix counts up to its first NUL on both sides.
  const std::string cut = envelope.Seal("guarded", std::string("suf\0fix", 7), kSecond, kParams);
  EXPECT_EQ(envelope.Open(cut, "suf", kParams), "guarded");
  EXPECT_EQ(envelope.Open(sealed, kSuffix + std::string(1, '\0') + "tail", kParams), "guarded");
}

TEST(CVurnString, BlanksAndLineBreaksAreSkipped) {
  const std::string sealed = BuiltInEnvelope().Seal("wrapped", kSuffix, kSecond, kParams);
  std::string wrapped;
  // Five is not a multiple of four, so the breaks also fall inside base64 groups and not only
  // between them.
  for (std::size_t i = 0; i < sealed.size(); i += 5) wrapped += sealed.substr(i, 5) + "\r\n \t";
  EXPECT_EQ(BuiltInEnvelope().Open(wrapped, kSuffix, kParams), "wrapped");
}

TEST(CVurnString, ForgedMiddleTexts) {
  const std::string salt = "any salt";  // the salt need not be hexadecimal
  const std::string sealed = Vurn::Codec::SealText("forged", salt + kSuffix, kParams);
  // A long run of NULs deflates to very little, which pushes the inflated size far past twice the
  // compressed size.
  const std::string big(5000, '\0');
  const struct {
    const char* name;
    std::string envelope;
    std::string opened;
  } cases[] = {
      {"any salt", Envelope(salt + sealed), "forged"},
      {"cut at a NUL after the sealed text", Envelope(salt + sealed + std::string(1, '\0') + "junk"), "forged"},
      {"twelve characters", Envelope("123456789012"), ""},
      {"thirteen characters", Envelope("1234567890123"), ""},
      {"NUL inside the salt", Envelope(std::string("sal\0", 4) + sealed), ""},
      {"decodes to 8 bytes", Envelope(""), ""},  // an empty zlib stream is 8 bytes
      {"decodes to 9 bytes", Envelope("A"), ""},
      {"inflates past twice its size", Envelope(salt + sealed + big), ""},
      {"not zlib", CodecTest::ReferenceBase64Encode(std::string(40, 'x')), ""},
      {"not base64", "%%%%%%%%%%%%", ""},
      {"incomplete group", Envelope(salt + sealed) + "Q", ""},
      {"empty", "", ""},
  };
  // The first two rows open, which shows that the hand-made envelopes are sound and that the other
  // rows fail for their own defect. The incomplete group is such an envelope with one character
  // added: the whole text is refused, not just its tail.
  for (const auto& c : cases)
    EXPECT_EQ(BuiltInEnvelope().Open(c.envelope, kSuffix, kParams), c.opened) << c.name;
  // Confirms the size named in the table: two header bytes, two for an empty deflate block and
  // four for the checksum.
  ASSERT_EQ(CodecTest::ReferenceBase64Decode(Envelope("")).size(), 8u);
}

// Opening inflates into twice the compressed size and no more: a forged
// envelope cannot make it allocate beyond that, and one whose middle text
// is larger does not open.
TEST(CVurnString, InflatesIntoTwiceTheCompressedSizeExactly) {
  const std::string salt = Vurn::Codec::MakeSalt(kSecond);
  // The closing NUL ends the sealed text, so the padding after it changes the size but not what is
  // opened.
  const std::string middle = salt + Vurn::Codec::SealText("bounded", salt + kSuffix, kParams) + std::string(1, '\0');
  int opened = 0, refused = 0;
  for (std::size_t padding = 0; padding < 400; ++padding) {
    const std::string text = middle + std::string(padding, '\0');
    const std::size_t compressed = CodecTest::ReferenceDeflate(text, 9).size();
    // A text of exactly twice the compressed size still fits: 60 compressed bytes allow 120
    // characters, not 121.
    const bool fits = text.size() <= 2 * compressed;
    EXPECT_EQ(BuiltInEnvelope().Open(Envelope(text), kSuffix, kParams), fits ? "bounded" : "") << padding;
    (fits ? opened : refused)++;
  }
  // Both outcomes must occur, or the paddings never crossed the limit and the loop proved nothing
  // about it.
  EXPECT_GT(opened, 0);
  EXPECT_GT(refused, 0);
}

TEST(CVurnString, EveryTruncation) {
  const std::string sealed = BuiltInEnvelope().Seal("cut me anywhere", kSuffix, kSecond, kParams);
  // The full length is left out because it opens. Cuts at a multiple of four are still whole
  // base64 groups, so they test the layers below.
  for (std::size_t cut = 0; cut < sealed.size(); ++cut)
    EXPECT_EQ(BuiltInEnvelope().Open(sealed.substr(0, cut), kSuffix, kParams), "") << cut;
}

TEST(CVurnString, RandomInputNeverOpens) {
  for (std::uint32_t seed = 0; seed < 300; ++seed) {
    // The lengths run from 0 to 96, and the seed makes each input repeatable.
    const std::string bytes = CodecTest::RandomBytes(seed % 97, seed);
    EXPECT_EQ(BuiltInEnvelope().Open(bytes, kSuffix, kParams), "");
    EXPECT_EQ(BuiltInEnvelope().Open(CodecTest::ReferenceBase64Encode(bytes), kSuffix, kParams), "");
    // Well-formed zlib around random bytes reaches the cipher layer.
    EXPECT_EQ(BuiltInEnvelope().Open(Envelope(bytes), kSuffix, kParams), "");
  }
}

TEST(CVurnString, TheShortFormUsesTheBuiltInParamsAndTheGivenSecond) {
  const CVurnString envelope = Vurn::Settings::BuiltInEnvelope();
  const std::string suffix = Vurn::Settings::EnvelopeKeySuffix();
  const std::string sealed = envelope.Seal("built in", suffix, kSecond);
  // Leaving out the params must give exactly what passing the built-in ones gives.
  EXPECT_EQ(sealed, envelope.Seal("built in", suffix, kSecond, Vurn::Settings::BuiltInSealParams()));
  EXPECT_EQ(envelope.Open(sealed, suffix), "built in");
  EXPECT_EQ(envelope.Open(sealed, suffix, Vurn::Settings::BuiltInSealParams()), "built in");
  EXPECT_EQ(envelope.Open(sealed, suffix, kParams), "");
  // Params belong to a call and not to the envelope, so the same object still works with others.
  EXPECT_EQ(envelope.Open(envelope.Seal("params", kSuffix, kSecond, kParams), kSuffix, kParams), "params");
  // No clock is read: the salt is that of the second passed, whenever it runs.
  const std::string salt = CodecTest::ReferenceInflate(CodecTest::ReferenceBase64Decode(sealed)).substr(0, 8);
  EXPECT_EQ(salt, Vurn::Codec::MakeSalt(kSecond));
  EXPECT_NE(envelope.Seal("built in", suffix, kSecond + 1), sealed);
}

}  // namespace
