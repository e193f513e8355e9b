/*
 * Checks the sealing of short texts and the salt derived from a time. Sealing puts a marker before
 * the text and a zero byte after it, encrypts the block with Blowfish in cipher feedback mode and
 * writes it as Base64; opening goes the other way and answers with an empty string when a step
 * fails. Results are compared with a published vector, with a separate Base64 decoder and with a
 * hand-written MT19937, so an error made alike in sealing and opening still shows. The remaining
 * tests cover wrong parameters, damaged input, and the overloads taking pointers or built-in
 * parameters.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "codec/base64.h"
#include "codec/checksum.h"
#include "codec/seal_key.h"
#include "codec/sealed_text.h"
#include "codec/vurn_string.h"
#include "codec_test_support.h"
#include "settings/built_in_seal.h"

namespace {

using CodecTest::FromHex;
using CodecTest::ToHex;
using Vurn::Codec::MakeSalt;
using Vurn::Codec::OpenText;
using Vurn::Codec::SealParams;
using Vurn::Codec::SealText;
using Vurn::Settings::OpenText;
using Vurn::Settings::SealText;

// The marker must have exactly four bytes and the vector eight, Blowfish's block size; other
// lengths seal and open nothing.
const SealParams kParams{"MRK1", "IVIVIVIV"};
const std::string kKey = "a sealing key";

// A block of marker + plaintext + zero byte equal to the 29 bytes of the
// published Blowfish CFB-64 vector (Eric Young's test set on schneier.com,
// https://www.schneier.com/code/vectors.txt): marker "7654", plaintext
// "321 Now is the time for ", key 0123456789ABCDEFF0E1D2C3B4A59687,
// iv FEDCBA9876543210.
TEST(SealText, PublishedVectorKnownAnswer) {
  const SealParams params{"7654", FromHex("FEDCBA9876543210")};
  const std::string key = FromHex("0123456789ABCDEFF0E1D2C3B4A59687");
  const std::string sealed = SealText("321 Now is the time for ", key, params);
  // Decoding with the test's own routine checks the cipher bytes independently of the codec's
  // Base64.
  EXPECT_EQ(ToHex(CodecTest::ReferenceBase64Decode(sealed)),
            "E73214A2822139CAF26ECF6D2EB9E76E3DA3DE04D1517200519D57A6C3");
  EXPECT_EQ(OpenText(sealed, key, params), "321 Now is the time for ");
}

TEST(SealText, RoundTrips) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"x", "x"},
      {"VURN11=abc|VURN18=def", "VURN11=abc|VURN18=def"},
      {std::string("ab\0cd", 5), "ab"},  // cut at the first NUL
      {std::string("\0cd", 3), ""},
      {std::string(5000, 'q'), std::string(5000, 'q')},
      {"\x80\xff high bytes", "\x80\xff high bytes"},
  };
  for (const auto& [plain, opened] : cases) {
    const std::string sealed = SealText(plain, kKey, kParams);
    ASSERT_FALSE(sealed.empty());
    EXPECT_EQ(OpenText(sealed, kKey, kParams), opened) << plain.size();
    // The block is the stored length + 5, whatever was cut.
    EXPECT_EQ(CodecTest::ReferenceBase64Decode(sealed).size(), plain.size() + 5);
    // Base64 turns each started group of three bytes into four characters, with no line breaks
    // even for the long text. For "x" the block has 1 + 5 = 6 bytes, so (6 + 2) / 3 * 4 gives 8
    // characters.
    EXPECT_EQ(sealed.size(), (plain.size() + 5 + 2) / 3 * 4);
  }
}

TEST(SealText, BlockLayoutUnderAnIndependentDecode) {
  const std::string plain = "layout";
  // The block is decrypted in place below, so it has to be a writable copy of the decoded bytes.
  std::string block = CodecTest::ReferenceBase64Decode(SealText(plain, kKey, kParams));
  ASSERT_EQ(block.size(), plain.size() + 5);
  ASSERT_TRUE(Vurn::Codec::BlowfishDecrypt(reinterpret_cast<unsigned char*>(&block[0]), block.size(),
                                    kKey.c_str(), kParams.iv));
  EXPECT_EQ(block, kParams.marker + plain + std::string(1, '\0'));
}

TEST(SealText, KeyEndsAtItsFirstNul) {
  const std::string sealed = SealText("text", std::string("key\0ignored", 11), kParams);
  // Sealing has no random part: the same text, key and parameters give the same output, which is
  // why two sealed texts can be compared directly.
  EXPECT_EQ(sealed, SealText("text", "key", kParams));
  EXPECT_EQ(OpenText(sealed, "key", kParams), "text");
}

TEST(OpenText, WrongKeyMarkerOrVectorFails) {
  const std::string sealed = SealText("secret text", kKey, kParams);
  // The block holds nothing but marker, text and zero byte, so a wrong key is noticed through a
  // marker that does not match.
  EXPECT_EQ(OpenText(sealed, kKey + "x", kParams), "");
  EXPECT_EQ(OpenText(sealed, kKey, SealParams{"MRK2", kParams.iv}), "");
  // In cipher feedback a changed vector garbles just the first eight bytes on decryption. The
  // marker lies within them, so the difference is still caught.
  EXPECT_EQ(OpenText(sealed, kKey, SealParams{kParams.marker, "IVIVIVIW"}), "");
  // Any one marker byte changed before encryption.
  for (std::size_t i = 0; i < 4; ++i) {
    SealParams other = kParams;
    // Flipping one bit keeps the marker at four bytes, so sealing works and the failure comes from
    // the comparison on opening.
    other.marker[i] ^= 0x20;
    EXPECT_EQ(OpenText(SealText("secret text", kKey, other), kKey, kParams), "") << i;
  }
  // Malformed parameters seal and open nothing.
  EXPECT_EQ(SealText("x", kKey, SealParams{"MRK", kParams.iv}), "");
  EXPECT_EQ(SealText("x", kKey, SealParams{kParams.marker, "short"}), "");
  EXPECT_EQ(OpenText(sealed, kKey, SealParams{"MRK12", kParams.iv}), "");
}

TEST(OpenText, MalformedTexts) {
  const std::string sealed = SealText("abc", kKey, kParams);  // 8 bytes
  // "abc" fills 8 bytes, or 12 characters, so the added "Q" leaves a group of one. The sealed
  // empty text also opens to an empty string, which means a caller cannot tell it from a failure.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"not base64", "%%%%"},
      {"incomplete group", sealed + "Q"},
      {"five bytes", CodecTest::ReferenceBase64Encode(std::string("MRK1\0", 5))},
      {"the sealed empty plaintext", SealText("", kKey, kParams)},
  };
  for (const auto& [name, text] : cases) EXPECT_EQ(OpenText(text, kKey, kParams), "") << name;
}

TEST(OpenText, BlanksAndLineBreaksAreSkipped) {
  const std::string sealed = SealText("spread out", kKey, kParams);
  std::string spread;
  // A break before every third character falls, over the length of the text, at each of the four
  // positions within a Base64 group.
  for (std::size_t i = 0; i < sealed.size(); ++i) spread += (i % 3 == 0 ? "\r\n " : "") + sealed.substr(i, 1);
  EXPECT_EQ(OpenText(spread, kKey, kParams), "spread out");
}

// Cipher feedback decrypts any prefix of the cipher text to the prefix of
// the block, so a cut at a group boundary past the marker opens to a prefix.
TEST(OpenText, EveryTruncation) {
  const std::string plain = "truncations of a sealed text";
  const std::string sealed = SealText(plain, kKey, kParams);
  for (std::size_t cut = 0; cut < sealed.size(); ++cut) {
    const std::size_t bytes = cut / 4 * 3;
    // Text comes out once the cut leaves whole groups and more than five bytes. A cut at 8 gives 6
    // bytes, four of marker and two of text, so "tr" is expected; a cut at 4 gives 3 bytes and a
    // cut at 9 leaves a broken group, and both open to nothing.
    const std::string expected =
        cut % 4 == 0 && bytes > 5 ? plain.substr(0, bytes - 4) : std::string();
    EXPECT_EQ(OpenText(sealed.substr(0, cut), kKey, kParams), expected) << cut;
  }
}

TEST(OpenText, BlockWithoutZeroByteEndsAtItsLength) {
  std::string block = kParams.marker + "abcdef";  // no zero byte at all
  // SealText adds the zero byte itself, so a block without one has to be encrypted by hand.
  // Opening must then stop at the block's length and not read on in search of a zero.
  ASSERT_TRUE(Vurn::Codec::BlowfishEncrypt(reinterpret_cast<unsigned char*>(&block[0]), block.size(),
                                    kKey.c_str(), kParams.iv));
  EXPECT_EQ(OpenText(CodecTest::ReferenceBase64Encode(block), kKey, kParams), "abcdef");
}

TEST(OpenText, PointerForm) {
  const std::string sealed = SealText("pointer form", kKey, kParams);
  EXPECT_EQ(OpenText(sealed.c_str(), kKey.c_str(), kParams), "pointer form");
  // A null text or key is answered with an empty string, in the form with built-in parameters as
  // well.
  EXPECT_EQ(OpenText(nullptr, kKey.c_str(), kParams), "");
  EXPECT_EQ(OpenText(sealed.c_str(), nullptr, kParams), "");
  EXPECT_EQ(OpenText(nullptr, nullptr), "");
  // Read up to the NUL: what follows does not count.
  const std::string withTail = sealed + std::string(1, '\0') + "QUJD";
  EXPECT_EQ(OpenText(withTail.c_str(), kKey.c_str(), kParams), "pointer form");
}

TEST(SealText, DefaultFormsUseTheBuiltInParams) {
  const Vurn::Codec::SealParams builtIn = Vurn::Settings::BuiltInSealParams();
  EXPECT_EQ(builtIn.marker.size(), 4u);
  EXPECT_EQ(builtIn.iv.size(), 8u);
  // Without parameters the call resolves to the Settings overload, which must match the Codec form
  // given BuiltInSealParams.
  const std::string sealed = SealText("built in", kKey);
  EXPECT_EQ(sealed, SealText("built in", kKey, builtIn));
  EXPECT_EQ(OpenText(sealed, kKey), "built in");
  EXPECT_EQ(OpenText(sealed.c_str(), kKey.c_str()), "built in");
  EXPECT_EQ(OpenText(sealed, kKey, kParams), "");
}

// MT19937 written out from its definition: the reference initialisation,
// one twist of word 0, then the standard tempering.
std::uint32_t ReferenceFirstOutput(std::uint32_t seed) {
  std::uint32_t state[624];
  state[0] = seed;
  for (std::uint32_t i = 1; i < 624; ++i)
    state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + i;
  // The first output depends on three words of the state: the top bit of word 0 joined to the low
  // 31 bits of word 1, mixed with word 397. The rest of the twist can therefore be left out.
  const std::uint32_t y = (state[0] & 0x80000000u) | (state[1] & 0x7FFFFFFFu);
  std::uint32_t x = state[397] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
  x ^= x >> 11;
  x ^= (x << 7) & 0x9D2C5680u;
  x ^= (x << 15) & 0xEFC60000u;
  x ^= x >> 18;
  return x;
}

TEST(MakeSalt, FirstOutputOfMt19937) {
  // 3499211612 = 0xD091BB5C is the well-known first output for the default seed 5489.
  EXPECT_EQ(ReferenceFirstOutput(5489u), 3499211612u);
  EXPECT_EQ(MakeSalt(5489u), "D091BB5C");
  // The seeds include both ends of the 32-bit range. Comparing through FormatHex32 also fixes the
  // salt's form, as in D091BB5C above.
  for (std::uint32_t seconds : {0u, 1u, 1700000000u, 0x7FFFFFFFu, 0xFFFFFFFFu})
    EXPECT_EQ(MakeSalt(seconds), Vurn::Codec::FormatHex32(ReferenceFirstOutput(seconds))) << seconds;
}

// The higher bits are dropped, not clamped: 0x100000001 becomes 1, and both -1 and the largest
// 64-bit time become 0xFFFFFFFF. The large cases need a 64-bit time_t to keep their values.
TEST(MakeSalt, SaltSecondsAreTheLow32BitsOfTheTime) {
  const struct {
    std::time_t time;
    std::uint32_t seconds;
  } cases[] = {{0, 0u},
               {1236236649, 1236236649u},
               {static_cast<std::time_t>(0xFFFFFFFFLL), 0xFFFFFFFFu},
               // Past 2106 the seconds wrap, as a 32-bit seed must.
               {static_cast<std::time_t>(0x100000001LL), 1u},
               {static_cast<std::time_t>(0x7FFFFFFFFFFFFFFFLL), 0xFFFFFFFFu},
               {-1, 0xFFFFFFFFu}};
  for (const auto& c : cases) EXPECT_EQ(Vurn::Codec::SaltSeconds(c.time), c.seconds) << c.time;
}

}  // namespace
