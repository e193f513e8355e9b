/*
 * Checks the compress and uncompress wrappers against zlib used directly. Both wrappers take a
 * size pointer that carries the output capacity in and the produced length out, so the tests set
 * it again before each call that reuses it. Callers first ask for a bound with null buffers,
 * allocate that much, then compress. Buffers larger than the stated capacity, filled with 0xAA,
 * show whether a failing call wrote too far.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "codec/compression.h"
#include "codec_test_support.h"

namespace {

using CodecTest::Bytes;
using Vurn::Codec::CompressBuffer;
using Vurn::Codec::UncompressBuffer;

// Null input and output with a size pointer ask for the bound alone; no data is read.
std::size_t Bound(std::size_t length) {
  std::size_t bound = 0;
  EXPECT_TRUE(CompressBuffer(nullptr, length, nullptr, &bound));
  return bound;
}

// For 1234 the sum is 1235.234 + 100 = 1335.234, cut to 1335. Without a size pointer there is
// nowhere to put the answer, so the call fails.
TEST(CompressBuffer, BoundMode) {
  // length * 1.001 + 100, truncated: worked by hand.
  const std::pair<std::size_t, std::size_t> cases[] = {
      {0, 100}, {1, 101}, {100, 200}, {999, 1099}, {1234, 1335}, {12345, 12457},
  };
  for (const auto& [length, bound] : cases) EXPECT_EQ(Bound(length), bound) << length;
  EXPECT_FALSE(CompressBuffer(nullptr, 10, nullptr, nullptr));
}

// The envelope sizes its buffer with the bound above, not with zlib's own
// compressBound; for the zlib linked here the formula is never the smaller.
TEST(CompressBuffer, BoundCoversZlibsWorstCase) {
  // Steps by one up to 300, where the fixed 100 dominates, then by 997 to keep the run short.
  for (std::size_t n = 0; n < 70000; n += (n < 300 ? 1 : 997))
    EXPECT_GE(Bound(n), static_cast<std::size_t>(compressBound(static_cast<uLong>(n)))) << n;
  // Incompressible input of every small size really fits the bound.
  for (std::size_t n = 0; n < 300; ++n) {
    // Random bytes do not shrink, so the stream comes out longer than its input; the seed changes
    // with the length.
    const std::string data = CodecTest::RandomBytes(n, static_cast<std::uint32_t>(n) + 9u);
    std::vector<unsigned char> out(Bound(n));
    std::size_t size = out.size();
    EXPECT_TRUE(CompressBuffer(Bytes(data), n, out.data(), &size)) << n;
  }
}

TEST(CompressBuffer, LevelNineStreamThatInflates) {
  const std::string text(500, 'z');
  std::vector<unsigned char> out(Bound(text.size()));
  std::size_t size = out.size();
  ASSERT_TRUE(CompressBuffer(Bytes(text), text.size(), out.data(), &size));
  ASSERT_GE(size, 2u);
  EXPECT_EQ(out[0], 0x78);
  EXPECT_EQ(out[1], 0xDA);  // level 9
  const std::string stream(reinterpret_cast<const char*>(out.data()), size);
  EXPECT_EQ(CodecTest::ReferenceInflate(stream), text);
  // Byte equality with compress2 pins the level and the other deflate settings, which inflating
  // alone would not.
  EXPECT_EQ(stream, CodecTest::ReferenceDeflate(text, 9));
}

// Even 400 is too small for 400 random bytes, because the zlib header and checksum come on top.
// The 16 extra bytes after each capacity must keep their 0xAA.
TEST(CompressBuffer, ShortCapacityFailsWithoutWritingPastIt) {
  const std::string data = CodecTest::RandomBytes(400, 3);
  for (std::size_t capacity : {0u, 1u, 10u, 300u, 400u}) {
    std::vector<unsigned char> out(capacity + 16, 0xAA);
    std::size_t size = capacity;
    EXPECT_FALSE(CompressBuffer(Bytes(data), data.size(), out.data(), &size)) << capacity;
    for (std::size_t i = capacity; i < out.size(); ++i) ASSERT_EQ(out[i], 0xAA) << capacity;
  }
  std::size_t size = 100;
  // A null output beside real input is an error, not a request for the bound.
  EXPECT_FALSE(CompressBuffer(Bytes(data), data.size(), nullptr, &size));
}

TEST(UncompressBuffer, RoundTripAndFailures) {
  const std::string text = "a middle text, a middle text, a middle text";
  const std::string stream = CodecTest::ReferenceDeflate(text, 9);

  std::vector<unsigned char> out(text.size() + 16, 0xAA);
  // The capacity is exactly the inflated size: a full buffer is a success, with no spare byte
  // needed.
  std::size_t size = text.size();
  ASSERT_TRUE(UncompressBuffer(Bytes(stream), stream.size(), out.data(), &size));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), size), text);

  // One byte short of the inflated size: false, and nothing past the capacity.
  std::fill(out.begin(), out.end(), 0xAA);
  size = text.size() - 1;
  EXPECT_FALSE(UncompressBuffer(Bytes(stream), stream.size(), out.data(), &size));
  for (std::size_t i = text.size() - 1; i < out.size(); ++i) ASSERT_EQ(out[i], 0xAA);

  std::string corrupt = stream;
  // The deflate data stays intact, so only the checksum comparison can refuse this stream.
  corrupt[corrupt.size() - 1] ^= 1;  // Adler-32
  size = out.size();
  EXPECT_FALSE(UncompressBuffer(Bytes(corrupt), corrupt.size(), out.data(), &size));
  // Each proper prefix must fail, from no bytes at all to one byte short, even where the whole
  // text is already inflated and only checksum bytes are lacking.
  for (std::size_t cut = 0; cut < stream.size(); ++cut) {
    size = out.size();
    EXPECT_FALSE(UncompressBuffer(Bytes(stream), cut, out.data(), &size)) << cut;
  }
  size = out.size();
  EXPECT_FALSE(UncompressBuffer(nullptr, 4, out.data(), &size));
  EXPECT_FALSE(UncompressBuffer(Bytes(stream), stream.size(), nullptr, &size));
  EXPECT_FALSE(UncompressBuffer(Bytes(stream), stream.size(), out.data(), nullptr));
}

}  // namespace
