/*
 * Checks EncodeVlq, VlqSize and DecodeVlq against fixed byte strings, a round trip at each 7-bit
 * boundary, and bad input that must leave pos and value unchanged.
 */
#include "plm/format/vlq.h"

#include <gtest/gtest.h>

#include <vector>

namespace plm {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encode(uint32_t value) {
  uint8_t out[kMaxVlqBytes];
  size_t n = EncodeVlq(value, out);
  return Bytes(out, out + n);
}

struct Case {
  uint32_t value;
  Bytes bytes;
};

// The smallest and largest value of each byte count, plus 200, so every length from 1 to 4 is
// covered at both ends.
const Case kCases[] = {
    {0, {0x00}},
    {0x7F, {0x7F}},
    {0x80, {0x81, 0x00}},
    {200, {0x81, 0x48}},
    {0x3FFF, {0xFF, 0x7F}},
    {0x4000, {0x81, 0x80, 0x00}},
    {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
    {0x200000, {0x81, 0x80, 0x80, 0x00}},
    {kMaxVlq, {0xFF, 0xFF, 0xFF, 0x7F}},
};

TEST(VlqTest, EncodesExactBytes) {
  for (const Case& c : kCases) {
    EXPECT_EQ(Encode(c.value), c.bytes) << c.value;
    EXPECT_EQ(VlqSize(c.value), c.bytes.size()) << c.value;
  }
}

TEST(VlqTest, DecodesExactBytesAndMovesPastThem) {
  for (const Case& c : kCases) {
    Bytes in = c.bytes;
    // A trailing byte proves that the decoder stops at the first byte with bit 7 clear and leaves
    // the extra byte out of pos.
    in.push_back(0x55);  // the next field must stay unread
    size_t pos = 0;
    uint32_t value = 12345;
    ASSERT_EQ(DecodeVlq(in, pos, value), VlqStatus::Ok) << c.value;
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(pos, c.bytes.size());
  }
}

TEST(VlqTest, RoundTripsAroundEveryGroupBoundary) {
  for (int bits = 0; bits <= 28; ++bits) {
    for (int64_t delta : {-1, 0, 1}) {
      // Tries 2^bits - 1, 2^bits and 2^bits + 1; values below 0 or above kMaxVlq are skipped, so
      // at bits 28 only kMaxVlq itself is tried.
      int64_t v = (int64_t{1} << bits) + delta;
      if (v < 0 || v > kMaxVlq) continue;
      Bytes b = Encode(static_cast<uint32_t>(v));
      size_t pos = 0;
      uint32_t back = 0;
      ASSERT_EQ(DecodeVlq(b, pos, back), VlqStatus::Ok);
      EXPECT_EQ(back, v);
      EXPECT_EQ(pos, b.size());
    }
  }
}

TEST(VlqTest, RefusesTruncatedAndOverlongInput) {
  struct Bad {
    Bytes in;
    VlqStatus status;
  };
  // The empty input and inputs whose bytes all have bit 7 set end Truncated. Four such bytes are
  // TooLong, even when a fifth byte would have ended the quantity.
  const Bad kBad[] = {
      {{}, VlqStatus::Truncated},
      {{0x81}, VlqStatus::Truncated},
      {{0xFF, 0xFF, 0xFF}, VlqStatus::Truncated},
      {{0x80, 0x80, 0x80, 0x80}, VlqStatus::TooLong},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, VlqStatus::TooLong},
  };
  for (const Bad& c : kBad) {
    size_t pos = 0;
    uint32_t value = 7;
    EXPECT_EQ(DecodeVlq(c.in, pos, value), c.status) << c.in.size();
    // The starting values 0 and 7 show that a failed decode writes neither pos nor value.
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(value, 7u);
  }
}

TEST(VlqTest, DecodesFromTheMiddle) {
  // Decoding starts at pos 1, reads 0x81 0x48 as 200 and stops before 0x22, leaving the bytes
  // around it unread.
  Bytes in = {0x11, 0x81, 0x48, 0x22};
  size_t pos = 1;
  uint32_t value = 0;
  ASSERT_EQ(DecodeVlq(in, pos, value), VlqStatus::Ok);
  EXPECT_EQ(value, 200u);
  EXPECT_EQ(pos, 3u);
}

}  // namespace
}  // namespace plm
