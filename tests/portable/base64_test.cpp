/*
 * Checks the Base64 functions and the buffer class built on them against published vectors,
 * libcrypto and hand-made edge cases. The Encode() and Decode() helpers carry most round trips,
 * and Decode() also watches for writes past the stated capacity. The size argument works both
 * ways: capacity or text length goes in, and the produced length comes out on success, while a
 * failure leaves it as it was.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec/base64.h"
#include "codec_test_support.h"

namespace {

using namespace Vurn::Codec;
using CodecTest::Bytes;

std::string Encode(const std::string& bytes) {
  CBase64Buffer buffer;
  return buffer.Encode(Bytes(bytes), bytes.size());
}

struct DecodeResult {
  int status;
  std::string bytes;  // what stands in the output buffer
  // The count after the call: the decoded length on success, the capacity passed in on failure.
  std::size_t capacity;
};

DecodeResult Decode(const std::string& text, std::size_t capacity) {
  // The extra byte also keeps out.data() a real pointer at capacity 0, so that case tests the
  // capacity and not the null check.
  std::vector<unsigned char> out(capacity + 1, 0xAA);  // one guard byte
  std::size_t count = capacity;
  const int status = Base64Decode(text.data(), text.size(), out.data(), &count);
  EXPECT_EQ(out[capacity], 0xAA) << "wrote past the capacity";
  // After a failure the count says nothing about what was written, so the whole buffer is shown
  // and callers compare only its start.
  const std::size_t shown = status == kBase64Ok ? count : capacity;
  return {status, std::string(reinterpret_cast<const char*>(out.data()), shown), count};
}

// RFC 4648, section 10.
const std::pair<const char*, const char*> kRfcVectors[] = {
    {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},      {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
};

TEST(Base64Encode, RfcVectors) {
  for (const auto& [plain, encoded] : kRfcVectors) {
    const std::string bytes = plain;
    char out[16];
    std::size_t capacity = sizeof out;
    ASSERT_EQ(Base64Encode(Bytes(bytes), bytes.size(), out, &capacity), kBase64Ok);
    // The reported length leaves out the terminating NUL, though the capacity must have room for
    // it.
    EXPECT_EQ(capacity, std::strlen(encoded));
    EXPECT_STREQ(out, encoded);
    EXPECT_EQ(Encode(bytes), encoded);
  }
}

TEST(Base64Encode, MatchesLibcryptoWithoutLineBreaks) {
  // 57 bytes make 76 characters, the usual MIME line length, and 58 make 80, so an encoder that
  // wraps lines would show it here.
  for (std::size_t size : {1u, 2u, 3u, 57u, 58u, 1000u}) {
    const std::string bytes = CodecTest::RandomBytes(size, static_cast<std::uint32_t>(size));
    const std::string encoded = Encode(bytes);
    EXPECT_EQ(encoded, CodecTest::ReferenceBase64Encode(bytes)) << size;
    // Each started group of three bytes gives four characters: 58 bytes are 20 groups, so 80.
    EXPECT_EQ(encoded.size(), (size + 2) / 3 * 4);
    EXPECT_EQ(encoded.find('\n'), std::string::npos);
  }
}

TEST(Base64Encode, CapacityAndArguments) {
  const std::string bytes = "abcd";  // needs 8 characters and a NUL
  char out[16];
  std::memset(out, '#', sizeof out);
  std::size_t capacity = 8;
  EXPECT_EQ(Base64Encode(Bytes(bytes), 4, out, &capacity), kBase64BufferTooSmall);
  EXPECT_EQ(capacity, 8u);
  EXPECT_EQ(out[0], '#') << "nothing is written when the capacity is short";

  capacity = 9;
  EXPECT_EQ(Base64Encode(Bytes(bytes), 4, out, &capacity), kBase64Ok);
  EXPECT_STREQ(out, "YWJjZA==");

  // Even empty input needs one character, for the NUL.
  capacity = 1;
  EXPECT_EQ(Base64Encode(Bytes(bytes), 0, out, &capacity), kBase64Ok);
  EXPECT_EQ(capacity, 0u);
  EXPECT_STREQ(out, "");

  capacity = sizeof out;
  EXPECT_EQ(Base64Encode(nullptr, 4, out, &capacity), kBase64NullArgument);
  EXPECT_EQ(Base64Encode(Bytes(bytes), 4, nullptr, &capacity), kBase64NullArgument);
  EXPECT_EQ(Base64Encode(Bytes(bytes), 4, out, nullptr), kBase64NullArgument);

  EXPECT_EQ(Encode(""), "");
  CBase64Buffer buffer;
  EXPECT_EQ(buffer.Encode(nullptr, 4), "");
}

TEST(Base64Decode, Cases) {
  struct Case {
    const char* name;
    std::string text;
    int status;
    std::string bytes;
  };
  // In "QQ==QUJD" the first group gives "A"; the second would give "ABC" but the two pads already
  // seen cut it to "A", hence "AA". With one pad seen, "QUI=QUJD" gives "AB" twice. Bytes outside
  // the alphabet are skipped without counting towards a group, '-' among them.
  const Case cases[] = {
      {"plain", "Zm9vYmFy", kBase64Ok, "foobar"},
      {"one pad", "Zm9vYmE=", kBase64Ok, "fooba"},
      {"two pads", "QQ==", kBase64Ok, "A"},
      // The pads of the first group also cut the second group to one byte.
      {"pad carries on", "QQ==QUJD", kBase64Ok, "AA"},
      {"one pad carries on", "QUI=QUJD", kBase64Ok, "ABAB"},
      {"line breaks and blanks", "Zm9v\r\nYm\tFy \n", kBase64Ok, "foobar"},
      {"stray bytes", "Zm9v*Ym-Fy\x01\xff", kBase64Ok, "foobar"},
      {"only skipped", " \r\n", kBase64Ok, ""},
      {"empty", "", kBase64Ok, ""},
      {"one digit left", "QUJDQ", kBase64IncompleteGroup, "ABC"},
      {"three digits left", "QUJDQUJ", kBase64IncompleteGroup, "ABC"},
      {"binary", "AP8A/w==", kBase64Ok, std::string("\x00\xff\x00\xff", 4)},
  };
  for (const auto& c : cases) {
    const DecodeResult r = Decode(c.text, 16);
    EXPECT_EQ(r.status, c.status) << c.name;
    if (c.status == kBase64Ok) {
      EXPECT_EQ(r.bytes, c.bytes) << c.name;
    } else {
      EXPECT_EQ(r.capacity, 16u) << c.name << ": capacity unchanged";
      // "QUJDQ" decodes its full group to "ABC" before the lone digit fails, and those bytes
      // remain in the output.
      EXPECT_EQ(r.bytes.substr(0, c.bytes.size()), c.bytes) << c.name << ": earlier groups stay";
    }
  }
}

TEST(Base64Decode, CapacityOneShortKeepsEarlierGroups) {
  const DecodeResult r = Decode("QUJDREVG", 5);  // "ABCDEF" needs 6
  EXPECT_EQ(r.status, kBase64BufferTooSmall);
  EXPECT_EQ(r.capacity, 5u);
  // The second group needs three bytes and only two are left; the group before it is already
  // written.
  EXPECT_EQ(r.bytes.substr(0, 3), "ABC");
  EXPECT_EQ(Decode("QUJDREVG", 6).status, kBase64Ok);
  EXPECT_EQ(Decode("QQ==", 0).status, kBase64BufferTooSmall);
  EXPECT_EQ(Decode("QQ==", 1).bytes, "A");
}

TEST(Base64Decode, NullArguments) {
  unsigned char out[4];
  std::size_t capacity = sizeof out;
  // One argument is null at a time and the others are valid, so each check is met on its own.
  EXPECT_EQ(Base64Decode(nullptr, 4, out, &capacity), kBase64NullArgument);
  EXPECT_EQ(Base64Decode("QQ==", 4, nullptr, &capacity), kBase64NullArgument);
  EXPECT_EQ(Base64Decode("QQ==", 4, out, nullptr), kBase64NullArgument);
}

TEST(Base64Decode, EveryTruncation) {
  const std::string bytes = "Truncate me, please!";  // 20 bytes: ends with a pad
  const std::string text = Encode(bytes);
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    const DecodeResult r = Decode(text.substr(0, cut), 32);
    // The text has 28 characters in 7 groups. A cut inside a group is an error; a cut at 8 gives
    // the first 6 bytes. At 28 the formula says 21, and substr() stops at the 20 there are.
    if (cut % 4 != 0) {
      EXPECT_EQ(r.status, kBase64IncompleteGroup) << cut;
    } else {
      ASSERT_EQ(r.status, kBase64Ok) << cut;
      EXPECT_EQ(r.bytes, bytes.substr(0, cut / 4 * 3)) << cut;
    }
  }
}

TEST(Base64Decode, RoundTripsRandomBytes) {
  for (std::size_t size = 0; size < 70; ++size) {
    const std::string bytes = CodecTest::RandomBytes(size, 77u + static_cast<std::uint32_t>(size));
    // The capacity is exactly the decoded size, so the decoder may not ask for spare room when the
    // last group is padded.
    EXPECT_EQ(Decode(Encode(bytes), size).bytes, bytes) << size;
  }
}

TEST(CBase64Buffer, DecodeOwnsAZeroTerminatedBuffer) {
  CBase64Buffer buffer;
  const std::string text = "Zm9v\nYmFy";
  // Goes in as the text length, 9 with the line break, and comes back as the byte count, 6.
  std::size_t length = text.size();
  const unsigned char* out = buffer.Decode(text.data(), &length);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(length, 6u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out)), "foobar");  // stops at the zero byte

  length = 0;
  const unsigned char* empty = buffer.Decode("", &length);
  // Empty text still yields a buffer holding the zero byte, which keeps a null result for failures
  // alone.
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(empty[0], 0);
}

TEST(CBase64Buffer, DecodeFailureKeepsLengthAndReturnsNull) {
  CBase64Buffer buffer;
  std::size_t length = 5;
  EXPECT_EQ(buffer.Decode("QUJDQ", &length), nullptr);
  EXPECT_EQ(length, 5u);
  EXPECT_EQ(buffer.Decode(nullptr, &length), nullptr);
  EXPECT_EQ(buffer.Decode("QQ==", nullptr), nullptr);
  // Usable again after a failure; Release may be called any number of times.
  length = 4;
  // The length has to be set to the new text's 4 characters first, as the failures above left it
  // at 5.
  EXPECT_NE(buffer.Decode("QQ==", &length), nullptr);
  EXPECT_EQ(length, 1u);
  buffer.Release();
  buffer.Release();
}

}  // namespace

// A buffer's own decoded bytes may be encoded by it: the old buffer is freed
// only after the new one holds the result.
TEST(CBase64Buffer, EncodesAndDecodesItsOwnBuffer) {
  Vurn::Codec::CBase64Buffer buffer;
  const char text[] = "QUJD";
  std::size_t length = 4;
  unsigned char* decoded = buffer.Decode(text, &length);
  ASSERT_NE(decoded, nullptr);
  // decoded points into the buffer's own storage, so Encode() has to finish reading its three
  // bytes, "ABC", before that storage goes.
  EXPECT_EQ(buffer.Encode(decoded, length), "QUJD");
  std::string encoded = buffer.Encode(reinterpret_cast<const unsigned char*>("AB"), 2);
  std::size_t n = encoded.size();
  ASSERT_NE(buffer.Decode(encoded.c_str(), &n), nullptr);
  // "AB" was encoded as "QUI=", whose single pad brings the three bytes of the group down to two.
  EXPECT_EQ(n, 2u);
}
