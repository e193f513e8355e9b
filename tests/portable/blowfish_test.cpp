#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/seal_key.h"
#include "codec/sealed_text.h"
#include "codec_test_support.h"
#include "settings/built_in_seal.h"

namespace {

using CodecTest::FromHex;
using CodecTest::ToHex;
using Vurn::Codec::BlowfishDecrypt;
using Vurn::Codec::BlowfishEncrypt;
using Vurn::Settings::BlowfishDecrypt;
using Vurn::Settings::BlowfishEncrypt;

std::string Encrypt(std::string data, const std::string& key, const std::string& iv) {
  EXPECT_TRUE(BlowfishEncrypt(reinterpret_cast<unsigned char*>(&data[0]), data.size(),
                              key.c_str(), iv));
  return data;
}

std::string Decrypt(std::string data, const std::string& key, const std::string& iv) {
  EXPECT_TRUE(BlowfishDecrypt(reinterpret_cast<unsigned char*>(&data[0]), data.size(),
                              key.c_str(), iv));
  return data;
}

// Eric Young's test set as published on Bruce Schneier's site
// (https://www.schneier.com/code/vectors.txt, quoted on
// herongyang.com/Blowfish/OpenSSL-bf-cfb-Encryption-Verification.html),
// "chaining mode test data": cfb64 cipher text of the 29 bytes
// "7654321 Now is the time for " with its NUL.
TEST(Blowfish, PublishedCfb64Vector) {
  const std::string key = FromHex("0123456789ABCDEFF0E1D2C3B4A59687");
  const std::string iv = FromHex("FEDCBA9876543210");
  const std::string plain("7654321 Now is the time for ", 29);
  const std::string cipher = "E73214A2822139CAF26ECF6D2EB9E76E3DA3DE04D1517200519D57A6C3";
  EXPECT_EQ(ToHex(Encrypt(plain, key, iv)), cipher);
  EXPECT_EQ(Decrypt(FromHex(cipher), key, iv), plain);
  // Every call restarts the feedback register: each prefix encrypts to a prefix.
  for (std::size_t n = 1; n < plain.size(); ++n)
    EXPECT_EQ(ToHex(Encrypt(plain.substr(0, n), key, iv)), cipher.substr(0, 2 * n)) << n;
}

// The first cipher-feedback block is the block cipher applied to the
// initialisation vector, so a zero block under iv = P yields the ECB output
// E(P). The vectors are those of the same test set whose keys hold no zero
// byte (a key text ends at its first NUL).
TEST(Blowfish, PublishedEcbVectorsThroughTheFirstBlock) {
  const struct {
    const char *key, *plain, *cipher;
  } vectors[] = {
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
      {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
      {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
      {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
      {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
      {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
      {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
      {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
  };
  const std::string zeros(8, '\0');
  for (const auto& v : vectors) {
    const std::string key = FromHex(v.key);
    EXPECT_EQ(ToHex(Encrypt(zeros, key, FromHex(v.plain))), v.cipher) << v.key;
    EXPECT_EQ(Decrypt(FromHex(v.cipher), key, FromHex(v.plain)), zeros) << v.key;
  }
}

// "set_key test data" of the same set: keys of 1 to 16 bytes, cycled over
// the P-array by the key schedule.
TEST(Blowfish, PublishedVariableKeyLengthVectors) {
  const std::string fullKey = FromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
  const char* ciphers[] = {
      "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
      "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
      "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
      "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
  };
  const std::string plain = FromHex("FEDCBA9876543210");
  const std::string zeros(8, '\0');
  for (std::size_t n = 1; n <= 16; ++n)
    EXPECT_EQ(ToHex(Encrypt(zeros, fullKey.substr(0, n), plain)), ciphers[n - 1]) << n;
  // The 17th key byte is 0x00: the key text ends there, so the whole 24
  // bytes as a key text act as the first 16.
  unsigned char block[8] = {};
  ASSERT_TRUE(BlowfishEncrypt(block, 8, fullKey.data(), plain));
  EXPECT_EQ(ToHex(std::string(reinterpret_cast<char*>(block), 8)), ciphers[15]);
}

TEST(Blowfish, OnlyTheFirst72KeyBytesCount) {
  const std::string iv = "ivivivIV";
  const std::string data = "some data to check the key with";
  const std::string key72(72, 'k');
  EXPECT_EQ(Encrypt(data, key72 + "extra", iv), Encrypt(data, key72, iv));
  EXPECT_NE(Encrypt(data, key72.substr(0, 71) + "j", iv), Encrypt(data, key72, iv));
}

TEST(Blowfish, EmptyKeyIsAKey) {
  const std::string iv = "12345678";
  const std::string data = "abc";
  const std::string once = Encrypt(data, "", iv);
  EXPECT_NE(once, data);
  EXPECT_EQ(Decrypt(once, "", iv), data);
}

TEST(Blowfish, RefusalsLeaveTheBufferUntouched) {
  const std::string iv = "12345678";
  unsigned char buffer[8] = {'u', 'n', 't', 'o', 'u', 'c', 'h', 'd'};
  const std::string before(reinterpret_cast<char*>(buffer), 8);
  EXPECT_FALSE(BlowfishEncrypt(nullptr, 8, "key", iv));
  EXPECT_FALSE(BlowfishEncrypt(buffer, 0, "key", iv));
  EXPECT_FALSE(BlowfishEncrypt(buffer, 8, nullptr, iv));
  EXPECT_FALSE(BlowfishEncrypt(buffer, 8, "key", "1234567"));
  EXPECT_FALSE(BlowfishEncrypt(buffer, 8, "key", "123456789"));
  EXPECT_FALSE(BlowfishDecrypt(nullptr, 8, "key", iv));
  EXPECT_FALSE(BlowfishDecrypt(buffer, 0, "key", iv));
  EXPECT_FALSE(BlowfishDecrypt(buffer, 8, nullptr, iv));
  EXPECT_FALSE(BlowfishDecrypt(buffer, 8, "key", ""));
  EXPECT_FALSE(BlowfishEncrypt(buffer, 0, "key"));
  EXPECT_FALSE(BlowfishDecrypt(buffer, 8, nullptr));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 8), before);
}

TEST(Blowfish, DefaultFormUsesTheBuiltInVector) {
  const std::string key = "a key";
  std::string data = "plaintext for the built-in vector";
  const std::string expected = Encrypt(data, key, Vurn::Settings::BuiltInSealParams().iv);
  auto* bytes = reinterpret_cast<unsigned char*>(&data[0]);
  ASSERT_TRUE(BlowfishEncrypt(bytes, data.size(), key.c_str()));
  EXPECT_TRUE(data == expected);
  ASSERT_TRUE(BlowfishDecrypt(bytes, data.size(), key.c_str()));
  EXPECT_EQ(data, "plaintext for the built-in vector");
}

// A set of kept keys schedules each key once and uses it again: every key
// still gives its own stream, the published one included, and a key text
// differing only past its 72nd byte or after its NUL is the same key.
TEST(Blowfish, KeptKeysGiveEachKeyItsOwnStream) {
  const std::string iv = FromHex("FEDCBA9876543210");
  const std::string plain("7654321 Now is the time for ", 29);
  const std::vector<std::string> keys = {FromHex("0123456789ABCDEFF0E1D2C3B4A59687"), "a", "b", "ab", "",
                                         std::string(72, 'k') + "x", std::string(72, 'k') + "y", std::string(71, 'k') + "j"};
  std::vector<std::string> alone;
  for (const std::string& key : keys) alone.push_back(ToHex(Encrypt(plain, key, iv)));
  Vurn::Codec::SealKeys kept(Vurn::Codec::SealParams{"mark", iv});
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      std::unique_ptr<Vurn::Codec::SealKey> scratch;
      const Vurn::Codec::SealKey* key = kept.For(keys[i], scratch);
      ASSERT_NE(key, nullptr);
      EXPECT_EQ(scratch, nullptr) << "kept, not made for one use";
      std::string data = plain;
      ASSERT_TRUE(key->Encrypt(reinterpret_cast<unsigned char*>(&data[0]), data.size()));
      EXPECT_EQ(ToHex(data), alone[i]) << i;
      ASSERT_TRUE(key->Decrypt(reinterpret_cast<unsigned char*>(&data[0]), data.size()));
      EXPECT_EQ(data, plain) << i;
    }
  }
  std::unique_ptr<Vurn::Codec::SealKey> scratch;
  EXPECT_EQ(kept.For(std::string(72, 'k') + "x", scratch), kept.For(std::string(72, 'k') + "y", scratch));
  EXPECT_EQ(kept.For(std::string("ab\0c", 4), scratch), kept.For("ab", scratch));
  EXPECT_NE(kept.For("a", scratch), kept.For("b", scratch));
  EXPECT_EQ(alone[0], "E73214A2822139CAF26ECF6D2EB9E76E3DA3DE04D1517200519D57A6C3");
  // Only the first 72 key bytes count.
  EXPECT_EQ(alone[5], alone[6]);
  EXPECT_NE(alone[5], alone[7]);
}

// Kept keys seal and open as the texts' own keys do, with their marker.
TEST(Blowfish, KeptKeysSealAsTheKeyTextDoes) {
  const Vurn::Codec::SealParams params{"MARK", "8 bytes!"};
  Vurn::Codec::SealKeys kept(params);
  const std::string sealed = Vurn::Codec::SealText("some text", "the key", params);
  EXPECT_EQ(kept.Seal("some text", "the key"), sealed);
  EXPECT_EQ(kept.Open(sealed, "the key"), "some text");
  EXPECT_EQ(kept.Open(sealed, "another key"), "");
  EXPECT_EQ(Vurn::Codec::OpenText(sealed, Vurn::Codec::SealKey("the key", Vurn::Codec::SealParams{"MARX", "8 bytes!"})),
            "");
}

}  // namespace
